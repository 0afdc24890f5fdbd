/*
 * Words the permission prompts in Russian: a phrase chosen by kind is joined to the host, and the
 * function doing so is handed over with the origin and button labels.
 */
#include "main/permission_questions.hpp"

namespace quillmarch {

namespace {

// Each phrase is an infinitive that continues «просит разрешения»; permission_question adds the
// full stop.
const char* what_is_asked(shell::PermissionKind kind) {
  using K = shell::PermissionKind;
  switch (kind) {
    case K::Notifications: return "показывать уведомления";
    case K::Microphone: return "пользоваться микрофоном";
    case K::Camera: return "пользоваться камерой";
    case K::MicrophoneAndCamera: return "пользоваться микрофоном и камерой";
    case K::ScreenCapture: return "видеть ваш экран";
    case K::Geolocation: return "знать, где вы находитесь";
    case K::Clipboard: return "читать буфер обмена";
    case K::PointerLock: return "захватить указатель мыши";
    case K::MediaKeySystem: return "воспроизводить защищённое содержимое";
  }
  // Reached by a kind without a case above, so the question still reads as a whole sentence.
  return "получить доступ";
}

}  // namespace

std::string permission_question(shell::PermissionKind kind, const std::string& host) {
  return host + " просит разрешения " + what_is_asked(kind) + ".";
}

shell::PermissionPrompts permission_prompts(const std::string& studio_origin) {
  return shell::PermissionPrompts{studio_origin, permission_question, "Разрешить", "Запретить"};
}

}  // namespace quillmarch
