// Страница ошибки: студию не удалось показать. Окно само пробует снова; кнопка — сразу.
// Адрес страницы несёт причину (reason), её технический текст (detail) и секунды до
// следующей попытки (retry). Куда идёт попытка, решает окно: кнопка лишь перезагружает эту
// страницу, и окно понимает это как просьбу попробовать сейчас.
(() => {
  const sentences = {
    offline: "Нет подключения к сети.",
    host: "Не удалось найти сервер студии. Проверьте подключение к интернету.",
    refused: "Сервер студии не отвечает.",
    reset: "Связь с сервером студии прервалась.",
    timeout: "Сервер студии не ответил вовремя.",
    tls: "Сертификат сервера студии не прошёл проверку: соединение небезопасно. Обойти проверку нельзя — студия откроется, когда сервер предъявит верный сертификат.",
    unavailable: "Сервер студии временно недоступен.",
    crashed: "Страница студии аварийно завершилась.",
    failed: "Не удалось открыть студию.",
  };
  const params = new URLSearchParams(location.search);
  const status = document.getElementById("status");
  const detail = document.getElementById("detail");
  const retry = document.getElementById("retry");

  status.textContent = sentences[params.get("reason")] || sentences.failed;
  detail.textContent = params.get("detail") || "";

  const connecting = () => {
    retry.textContent = "Подключаюсь…";
  };
  let left = Number.parseInt(params.get("retry"), 10);
  const tick = () => {
    if (!(left > 0)) return connecting();
    retry.textContent = `Повторю попытку через ${left} с.`;
    left -= 1;
    setTimeout(tick, 1000);
  };
  tick();

  document.getElementById("again").addEventListener("click", () => {
    left = 0;
    connecting();
    location.reload();
  });
})();
