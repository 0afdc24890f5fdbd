#pragma once
// The fixed texts of report export, exactly as the page receives them.

namespace quillmarch::export_::messages {

inline constexpr const char* kBadReportNumber = "Неверный номер отчёта";
inline constexpr const char* kBaseFolderNotPlain =
    "Папка Quillmarch Studio на рабочем столе должна быть обычной папкой";
inline constexpr const char* kResultPlaceTaken = "Место для результата уже занято";
inline constexpr const char* kExportAlreadyRunning = "Сохранение результата уже идёт";
inline constexpr const char* kExportNotStarted = "Сохранение результата ещё не началось";
inline constexpr const char* kPieceTooLarge = "Слишком большой фрагмент файла";
inline constexpr const char* kBadPiecePath = "Недопустимый путь к файлу результата";
inline constexpr const char* kPathCrossesLink = "Путь к файлу пересекает ссылку или другой файл";
inline constexpr const char* kFileChanged = "Файл результата изменился во время сохранения";
inline constexpr const char* kResultNotSaved = "Папка результата ещё не сохранена";

// Failures without a system error code keep their short English texts.
inline constexpr const char* kUnknownPath = "unknown path";
inline constexpr const char* kClockBeforeEpoch = "second time provided was later than self";

}  // namespace quillmarch::export_::messages
