// The extension's own pages (welcome.html, setup.html): fills in the browser's name, the
// reason the worker passed in the address (#reason) and the shortcut as the user set it.
(function () {
  "use strict";
  var reason = decodeURIComponent(location.hash.slice(1));
  var shown = document.getElementById("reason");
  if (shown && reason) shown.textContent = reason;

  var brands = (navigator.userAgentData && navigator.userAgentData.brands) || [];
  var chrome_ = brands.some(function (b) { return b.brand === "Google Chrome"; });
  if (chrome_) {
    var command = document.getElementById("command");
    var other = document.getElementById("other-command");
    var otherBrowser = document.getElementById("other-browser");
    if (command) command.textContent = "scrivla browser install --chrome";
    if (other) other.textContent = "scrivla browser install";
    if (otherBrowser) otherBrowser.textContent = "Chromium";
  }

  chrome.commands.getAll(function (commands) {
    var check = (commands || []).filter(function (c) { return c.name === "check"; })[0];
    var key = document.getElementById("shortcut");
    if (key && check) key.textContent = check.shortcut || "a key of your choice";
  });
})();
