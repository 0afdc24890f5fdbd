#pragma once
// What the window tells the user about a download, in the program's language.

#include <string>

namespace shell {

// "Файл «<name>» сохранён в папке «<folder>»."
std::string download_saved_text(const std::string& name, const std::string& folder);

// "Не удалось сохранить файл «<name>»: <reason>."; without a reason "... «<name>».", and a
// reason that ends in a full stop gets no second one.
std::string download_failed_text(const std::string& name, const std::string& reason);

// "Загрузка файла отклонена: её начал не сам сайт этого окна, а встроенный в него или другой
// сайт."
std::string download_refused_text();

// "Закрыть": the name of the button that closes the message, its tooltip and what a screen
// reader says of it.
std::string notice_close_text();

}  // namespace shell
