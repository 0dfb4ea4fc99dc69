// The extension's options page (chrome://extensions -> Details -> Extension options, and the
// button's menu): opens Scrivla's options sheet through the worker, which runs the options
// script page as the button's "Scrivla Options" entry does, and says what came of it.
(function () {
  "use strict";
  var button = document.getElementById("open");
  var status = document.getElementById("status");
  var TEXTS = {
    shown: "The options sheet was shown, in a window of its own.",
    "no-page": "Open a web page in a tab first (any page will do): the sheet is shown for it.",
    host: "The scrivla program cannot be reached: a page about it has opened."
  };

  button.addEventListener("click", function () {
    button.disabled = true;
    status.textContent = "";
    chrome.runtime.sendMessage({ scrivla: "options" }).then(function (reply) {
      var outcome = reply && reply.outcome;
      status.textContent = TEXTS[outcome] || ("The sheet could not be opened: " +
        String((reply && reply.error) || "no answer"));
    }, function (e) {
      status.textContent = "The sheet could not be opened: " + e.message;
    }).finally(function () {
      button.disabled = false;
    });
  });
})();
