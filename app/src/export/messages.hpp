#pragma once
// The fixed texts of report export, exactly as the page receives them.

namespace quillmarch::export_::messages {

inline constexpr const char* bad_report_number = "Неверный номер отчёта";
inline constexpr const char* base_folder_not_plain =
    "Папка Quillmarch Studio на рабочем столе должна быть обычной папкой";
inline constexpr const char* result_place_taken = "Место для результата уже занято";
inline constexpr const char* export_already_running = "Сохранение результата уже идёт";
inline constexpr const char* export_not_started = "Сохранение результата ещё не началось";
inline constexpr const char* piece_too_large = "Слишком большой фрагмент файла";
inline constexpr const char* bad_piece_path = "Недопустимый путь к файлу результата";
inline constexpr const char* path_crosses_link = "Путь к файлу пересекает ссылку или другой файл";
inline constexpr const char* file_changed = "Файл результата изменился во время сохранения";
inline constexpr const char* result_not_saved = "Папка результата ещё не сохранена";

// Failures without a system error code keep their short English texts.
inline constexpr const char* unknown_path = "unknown path";
inline constexpr const char* clock_before_epoch = "second time provided was later than self";

}  // namespace quillmarch::export_::messages
