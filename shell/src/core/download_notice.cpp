/*
 * Builds the Russian texts of the download messages by concatenation; names, folder and reason go
 * in exactly as passed.
 */
#include "core/download_notice.hpp"

namespace shell {

std::string download_saved_text(const std::string& name, const std::string& folder) {
  return "Файл «" + name + "» сохранён в папке «" + folder + "».";
}

std::string download_failed_text(const std::string& name, const std::string& reason) {
  std::string text = "Не удалось сохранить файл «" + name + "»";
  if (!reason.empty()) text += ": " + reason;
  // Without a reason the text ends in "»", so it still gets its full stop here.
  if (text.back() != '.') text += '.';
  return text;
}

std::string download_refused_text() {
  return "Загрузка файла отклонена: её начал не сам сайт этого окна, а встроенный в него или "
         "другой сайт.";
}

std::string notice_close_text() { return "Закрыть"; }

}  // namespace shell
