// Экран запуска: показывается, пока стартует сервер студии. Если сервер не запустился — показываем его вывод.
window.studioFailed = (log) => {
  document.querySelector(".boot").classList.add("boot--failed");
  document.getElementById("status").textContent = "Не удалось запустить студию";
  const output = document.getElementById("log");
  output.textContent = log ? log : "Сервер завершился без сообщений.";
  output.hidden = false;
};
