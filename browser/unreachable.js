// The page the worker opens when the button (or the shortcut) cannot reach the tab's page:
// its address says why ("#" + the reason's name + "|" + the page's address + "|" + what the
// browser said), and the paragraph of that reason is shown.
(function () {
  "use strict";
  var parts = decodeURIComponent(location.hash.slice(1)).split("|");
  var why = parts[0] || "other";
  var shown = document.getElementById("why-" + why) || document.getElementById("why-other");
  shown.hidden = false;
  var page = parts[1] || "";
  if (page) document.getElementById("page").textContent = "The page: " + page;
  var said = parts.slice(2).join("|");
  if (said) document.getElementById("reason").textContent = said;
})();
