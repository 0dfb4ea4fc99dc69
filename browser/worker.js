// Scrivla's service worker: the one end of the native-messaging connection to the scrivla
// program, and the router between it and the content scripts of every frame.
//
//   host request  --(validated)-->  chrome.tabs.sendMessage(tab, op, {frameId})  --> content
//   content reply --(validated)-->  host
//   toolbar button, shortcut, context menu  -->  the script page runs in the frame  -->  "invoke"  --> host
//
// A tab opened before the extension gets the content scripts on its first check; a program
// that cannot be reached is shown in the extension's own page (setup.html), not the page's.
//
// The connection is opened when needed and closed after a minute without traffic (the host
// program ends with it). Every message from the host is checked against the schema before it
// is acted on; a URL the host asks to open must be http or https.
importScripts("protocol.js");

var HOST_NAME = "org.scrivla.bridge";
var IDLE_MS = 60000;
var P = ScrivlaProtocol;

var port = null;
var hostReady = null;      // a promise of {ok, error}
var nextId = 1;
var waiting = new Map();   // our request id -> {op, resolve}
var idleTimer = null;
var lastError = "";

function touch() {
  if (idleTimer) clearTimeout(idleTimer);
  idleTimer = setTimeout(function () {
    if (port && waiting.size === 0) disconnect("idle");
  }, IDLE_MS);
}

function disconnect(reason) {
  if (port) {
    try { port.disconnect(); } catch (e) { /* already gone */ }
  }
  dropped(reason);
}

function dropped(reason) {
  port = null;
  hostReady = null;
  lastError = reason;
  waiting.forEach(function (w) { w.resolve({ ok: false, error: reason }); });
  waiting.clear();
}

function send(message) {
  var text = JSON.stringify(message);
  if (!port) return false;
  if (text.length > 64 * 1024 * 1024) return false;
  port.postMessage(message);
  touch();
  return true;
}

// Connects (once) and says hello; resolves to {ok, error}.
function connect() {
  if (hostReady) return hostReady;
  hostReady = new Promise(function (resolve) {
    try {
      port = chrome.runtime.connectNative(HOST_NAME);
    } catch (e) {
      port = null;
      resolve({ ok: false, error: String(e.message || e) });
      return;
    }
    port.onMessage.addListener(fromHost);
    port.onDisconnect.addListener(function () {
      var why = chrome.runtime.lastError ? chrome.runtime.lastError.message : "the host ended";
      dropped(why);
      resolve({ ok: false, error: why });
    });
    request("hello", { extension: chrome.runtime.getManifest().version }).then(function (r) {
      if (r.ok) hostReachable();
      resolve(r.ok ? { ok: true } : { ok: false, error: r.error });
    });
  });
  var current = hostReady;
  current.then(function (state) { if (!state.ok && hostReady === current) hostReady = null; });
  return current;
}

// A request of ours to the host; resolves to {ok, result} or {ok: false, error}.
function request(op, args) {
  return new Promise(function (resolve) {
    var message = { kind: "request", id: nextId++, op: op, args: args };
    var bad = P.validateRequest("browser", message);
    if (bad) {
      resolve({ ok: false, error: bad });
      return;
    }
    waiting.set(message.id, { op: op, resolve: resolve });
    if (!send(message)) {
      waiting.delete(message.id);
      resolve({ ok: false, error: lastError || "the host is not connected" });
    }
  });
}

function answer(id, reply) {
  if (reply.ok) send({ kind: "response", id: id, ok: true, result: reply.result });
  else send({ kind: "response", id: id, ok: false, error: String(reply.error).slice(0, 500) });
}

function fromHost(message) {
  touch();
  if (message && message.kind === "response") {
    var w = waiting.get(message.id);
    if (!w) return;
    waiting.delete(message.id);
    var bad = P.validateResponse("browser", w.op, message);
    if (bad) w.resolve({ ok: false, error: "malformed answer: " + bad });
    else if (message.ok) w.resolve({ ok: true, result: message.result });
    else w.resolve({ ok: false, error: message.error });
    return;
  }
  var problem = P.validateRequest("host", message);
  if (problem) {
    console.warn("Scrivla: refused a message of the host: " + problem);
    if (message && typeof message.id === "number" && message.kind === "request") {
      answer(message.id, { ok: false, error: "refused: " + problem });
    }
    return;
  }
  var posted = P.isPosted(message.op);
  if (posted && P.routeOf(message.op) === "frame") {
    postToFrame(message);
    return;
  }
  if (P.routeOf(message.op) === "frame") flushPosted(message.tab, message.frame);
  serve(message).then(function (reply) {
    if (posted) {
      if (!reply.ok) console.warn("Scrivla: " + message.op + ": " + reply.error);
      return;
    }
    if (reply.ok) {
      var wrong = P.validateResult("host", message.op, reply.result);
      if (wrong) reply = { ok: false, error: "the page answered wrongly: " + wrong };
    }
    answer(message.id, reply);
  });
}

// Posted requests to a frame are gathered for a few milliseconds (too short for a person to
// see) and go as one batch (the frame carries them out in order, in one task); a request that
// waits for its answer sends the batch of its frame first, so the order stays.
var BATCH_MS = 8;
var batches = new Map();  // "tab/frame" -> {tab, frame, ops}

function postToFrame(message) {
  var key = message.tab + "/" + message.frame;
  var batch = batches.get(key);
  if (!batch) {
    batch = { tab: message.tab, frame: message.frame, ops: [] };
    batches.set(key, batch);
    setTimeout(function () { flushPosted(message.tab, message.frame); }, BATCH_MS);
  }
  batch.ops.push({ op: message.op, args: message.args });
}

function flushPosted(tab, frame) {
  var key = tab + "/" + frame;
  var batch = batches.get(key);
  if (!batch) return;
  batches.delete(key);
  chrome.tabs.sendMessage(tab, { scrivla: "batch", ops: batch.ops }, { frameId: frame })
    .then(function (reply) {
      if (reply && reply.ok === false) console.warn("Scrivla: " + reply.error);
    }, function (e) { console.warn("Scrivla: posted requests lost: " + e.message); });
}

function serve(message) {
  var route = P.routeOf(message.op);
  if (route === "frame") {
    // A sync waits for every edit posted before it, each of which may wait for its editor: the
    // host knows how many it posted and gives the sync a deadline of its own that grows with
    // them, so a fixed one here would give up a frame that is only busy.
    var deadline = message.op === "sync" ? 0 : FRAME_DEADLINE_MS;
    return askFrame(message.tab, message.frame,
                    { scrivla: "op", op: message.op, args: message.args }, deadline);
  }
  if (message.op === "open") return openWindow(message.tab, message.args);
  return Promise.resolve({ ok: false, error: "not served here" });
}

// A new window on a lookup page (or any page the host opens for the user): http and https
// only, so that neither the page nor a stored setting can start another scheme.
function openWindow(tab, args) {
  var url;
  try {
    url = new URL(args.url);
  } catch (e) {
    return Promise.resolve({ ok: false, error: "not a URL" });
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") {
    return Promise.resolve({ ok: false, error: "only http and https pages are opened" });
  }
  var plain = /location=no/.test(args.features);
  var create = args.name === "_self" || args.replace
    ? chrome.tabs.update(tab, { url: url.href }).then(function (t) { return t.id; })
    : (plain ? chrome.windows.create({ url: url.href, type: "popup", width: 800, height: 600 })
             : chrome.windows.create({ url: url.href })).then(function (w) {
        return w.tabs && w.tabs.length ? w.tabs[0].id : null;
      });
  return create.then(function (id) { return { ok: true, result: { tab: id } }; },
                     function (e) { return { ok: false, error: e.message }; });
}

// ---- frames ------------------------------------------------------------------------------------
// Every request to a frame has a deadline: a frame whose page keeps its thread (a script that
// spins, a renderer that froze) answers nothing, and the host must not wait for it. The
// slowest honest answer measured is a snapshot of a page nested 100,000 elements deep (see
// docs/bridge.md); the deadline leaves that a wide margin. A frame past its deadline answers
// every request at once with the same error until it answers the late one: a hung frame
// costs a check one deadline, not one per request.
var FRAME_DEADLINE_MS = 10000;
var LATE = "the frame did not answer in time";
var late = new Map();  // "tab/frame" -> requests past their deadline and still unanswered

// `deadline` in milliseconds, FRAME_DEADLINE_MS unless given; 0 for none (the caller has one).
function askFrame(tab, frame, message, deadline) {
  var key = tab + "/" + frame;
  if (late.has(key)) return Promise.resolve({ ok: false, error: LATE });
  if (deadline === undefined) deadline = FRAME_DEADLINE_MS;
  return new Promise(function (resolve) {
    var over = false;
    var timer = deadline > 0 ? setTimeout(function () {
      over = true;
      late.set(key, (late.get(key) || 0) + 1);
      resolve({ ok: false, error: LATE });
    }, deadline) : null;
    function done(reply) {
      if (!over) {
        if (timer !== null) clearTimeout(timer);
        resolve(reply);
        return;
      }
      var left = late.get(key) - 1;
      if (left > 0) late.set(key, left);
      else late.delete(key);
    }
    chrome.tabs.sendMessage(tab, message, { frameId: frame }).then(function (reply) {
      done(reply && typeof reply.ok === "boolean" ? reply : { ok: false, error: "gone" });
    }, function (e) { done({ ok: false, error: "gone: " + e.message }); });
  });
}

// `promise`, or `fallback` when it has not settled within `ms`.
function within(promise, ms, fallback) {
  return new Promise(function (resolve) {
    var timer = setTimeout(function () { resolve(fallback); }, ms);
    promise.then(function (value) {
      clearTimeout(timer);
      resolve(value);
    }, function () {
      clearTimeout(timer);
      resolve(fallback);
    });
  });
}

var expected = new Map();  // nonce -> {tab, frame, resolve, timer}

function expect(sender, nonce) {
  return new Promise(function (resolve) {
    var timer = setTimeout(function () {
      expected.delete(nonce);
      resolve({ frameId: null });
    }, 2000);
    expected.set(nonce, { tab: sender.tab.id, frame: sender.frameId, resolve: resolve, timer: timer });
  });
}

function claim(sender, nonce) {
  var e = expected.get(nonce);
  if (!e || e.tab !== sender.tab.id || sender.frameId === e.frame) return;
  // The claimer's parent must be the frame that asked, when the browser knows it (it does
  // not know blob: frames).
  chrome.webNavigation.getFrame({ tabId: sender.tab.id, frameId: sender.frameId }).then(function (info) {
    if (!expected.has(nonce)) return;
    if (info && info.parentFrameId !== e.frame) return;
    expected.delete(nonce);
    clearTimeout(e.timer);
    e.resolve({ frameId: sender.frameId });
  }, function () {
    if (!expected.has(nonce)) return;
    expected.delete(nonce);
    clearTimeout(e.timer);
    e.resolve({ frameId: sender.frameId });
  });
}

chrome.runtime.onMessage.addListener(function (message, sender, reply) {
  if (sender.id !== chrome.runtime.id || !sender.tab || !message) return false;
  switch (message.scrivla) {
    case "hello":
      reply({ frameId: sender.frameId, tab: sender.tab.id });
      return false;
    case "expect":
      if (typeof message.nonce !== "string" || message.nonce.length > 64) return false;
      expect(sender, message.nonce).then(reply);
      return true;
    case "claim":
      if (typeof message.nonce === "string") claim(sender, message.nonce);
      return false;
    case "invoke":
      invoke(sender, message).then(reply);
      return true;
  }
  return false;
});

// A method of the scriptable object, called by a script page in a frame: the window passed is
// the frame's own (the only window a page's script can name here).
function invoke(sender, message) {
  var args = Array.isArray(message.args) ? message.args.slice(0, 4).map(function (a) {
    if (a && typeof a === "object" && "window" in a) return { window: sender.frameId };
    return a;
  }) : [];
  return connect().then(function (state) {
    if (!state.ok) return { error: state.error };
    return request("invoke", {
      tab: sender.tab.id, frame: sender.frameId, method: message.method, args: args
    }).then(function (r) {
      refreshMenus();
      return r.ok ? { result: r.result } : { error: r.error };
    });
  });
}

// ---- tabs opened before the extension ------------------------------------------------------------
// The manifest's content scripts reach only documents loaded after the extension was: a tab
// that was open before gets them on the first check (button, shortcut or menu entry), in each
// of its frames (cross-site ones included) where they are not there yet. content.js does nothing when it finds itself there.
var CONTENT_FILES = ["protocol.js", "pages.js", "content.js"];

// A frame whose page keeps its thread holds back the answer for every frame: the look is given
// up after a while, and the check goes on with the scripts that are there.
var PROBE_MS = 2000;

function ensureContentScripts(tabId) {
  return within(chrome.scripting.executeScript({
    target: { tabId: tabId, allFrames: true },
    func: function () { return window.__scrivlaContentScript === true; }
  }), PROBE_MS, null).then(function (results) {
    if (!results) {
      console.warn("Scrivla: a frame of tab " + tabId + " does not answer");
      return;
    }
    var missing = results.filter(function (r) { return r.result !== true; })
      .map(function (r) { return r.frameId; });
    if (!missing.length) return;
    return within(chrome.scripting.executeScript({
      target: { tabId: tabId, frameIds: missing }, files: CONTENT_FILES
    }), PROBE_MS, null);
  }).catch(function (e) {
    // A page closed to extensions (the browser's own pages, the web store): the check below
    // finds no content script and says nothing more.
    console.warn("Scrivla: cannot reach the frames of tab " + tabId + ": " + e.message);
  });
}

// ---- the program cannot be reached ----------------------------------------------------------------
// Told in the extension's own page (setup.html, beside the tab) and with a badge on its button,
// never through the page: the reason the browser gave and the command that fixes it.
var setupTab = null;
var problemShown = false;
var buttonTitle = chrome.runtime.getManifest().action.default_title;

function showHostProblem(tabId, reason) {
  problemShown = true;
  chrome.action.setBadgeBackgroundColor({ color: "#c5221f" });
  chrome.action.setBadgeText({ text: "!" });
  chrome.action.setTitle({ title: "Scrivla: the scrivla program cannot be reached (" + reason + ")" });
  var url = chrome.runtime.getURL("setup.html") + "#" + encodeURIComponent(reason || "");
  var reuse = setupTab === null ? Promise.reject(new Error("none"))
    : chrome.tabs.update(setupTab, { url: url, active: true });
  return reuse.catch(function () {
    return chrome.tabs.get(tabId).then(function (tab) {
      return chrome.tabs.create({ url: url, index: tab.index + 1, openerTabId: tabId, windowId: tab.windowId });
    }, function () { return chrome.tabs.create({ url: url }); });
  }).then(function (tab) {
    if (tab && typeof tab.id === "number") setupTab = tab.id;
  }, function (e) { console.warn("Scrivla: " + e.message); });
}

function hostReachable() {
  if (!problemShown) return;
  problemShown = false;
  chrome.action.setBadgeText({ text: "" });
  chrome.action.setTitle({ title: buttonTitle });
}

// The first time: how to pin the button and the shortcut.
function welcome(details) {
  if (details && details.reason === "install") {
    chrome.tabs.create({ url: chrome.runtime.getURL("welcome.html") }).catch(function () {});
  }
}

// ---- pages the button cannot reach ----------------------------------------------------------------
// The browser's own pages, its web store, error pages, PDF documents in its viewer, a page still
// loading, a file without file access: the button says so with a badge on this tab only and a
// short page of its own beside the tab (unreachable.html), never nothing.
var STORE = /^https:\/\/(chromewebstore\.google\.com|chrome\.google\.com\/webstore)(\/|$)/;
var noticeTab = null;

// Resolves to the reason's name ("browser", "store", "error", "pdf", "loading", "file",
// "other"), with what the browser said, or to null when the page can be checked.
function whyUnreachable(tab) {
  // Without the "tabs" permission the browser hides only the addresses of pages it keeps from
  // extensions.
  var url = tab.url || tab.pendingUrl || "";
  if (!/^(https?|file|ftp):/i.test(url)) return Promise.resolve({ why: "browser", url: url });
  if (STORE.test(url)) return Promise.resolve({ why: "store", url: url });
  return chrome.scripting.executeScript({
    target: { tabId: tab.id, frameIds: [0] },
    func: function () { return { type: document.contentType, state: document.readyState }; }
  }).then(function (results) {
    var seen = results && results[0] && results[0].result;
    if (seen && seen.type === "application/pdf") return { why: "pdf", url: url };
    if (tab.status === "loading" && (!seen || seen.state === "loading")) {
      return { why: "loading", url: url };
    }
    return null;
  }, function (e) {
    var said = String(e && e.message || e);
    if (/error page/i.test(said)) return { why: "error", url: url, said: said };
    if (/^file:/i.test(url)) return { why: "file", url: url, said: said };
    if (tab.status === "loading") return { why: "loading", url: url, said: said };
    return { why: "other", url: url, said: said };
  });
}

function showUnreachable(tab, found) {
  var titles = {
    browser: "the browser's own page", store: "the browser's web store",
    error: "an error page", pdf: "a PDF document", loading: "still loading",
    file: "a file, without file access", other: "closed to extensions"
  };
  // The badge first, then the page: the tab is marked by the time its notice shows.
  var marked = Promise.all([
    chrome.action.setBadgeBackgroundColor({ tabId: tab.id, color: "#5f6368" }),
    chrome.action.setBadgeText({ tabId: tab.id, text: "\u2013" }),
    chrome.action.setTitle({
      tabId: tab.id, title: "Scrivla cannot check this page: " + (titles[found.why] || titles.other)
    })
  ]).catch(function (e) { console.warn("Scrivla: " + e.message); });
  var url = chrome.runtime.getURL("unreachable.html") + "#" +
    encodeURIComponent([found.why, found.url || "", found.said || ""].join("|").slice(0, 4000));
  var reuse = marked.then(function () {
    if (noticeTab === null) throw new Error("none");
    return chrome.tabs.update(noticeTab, { url: url, active: true });
  });
  return reuse.catch(function () {
    return chrome.tabs.create({ url: url, index: tab.index + 1, openerTabId: tab.id, windowId: tab.windowId });
  }).then(function (t) {
    if (t && typeof t.id === "number") noticeTab = t.id;
  }, function (e) { console.warn("Scrivla: " + e.message); });
}

// The check of a tab, once the page is known to be reachable.
function checkReachableTab(tab, check) {
  return whyUnreachable(tab).then(function (found) {
    return found ? showUnreachable(tab, found) : check(tab);
  });
}

// ---- the options page ------------------------------------------------------------------------------
// options.html asks for the options sheet: the options script page runs in the web page the
// user was on last, as the button's "Scrivla Options" entry runs it in the current one.
function openOptionsSheet() {
  return chrome.tabs.query({}).then(function (tabs) {
    var pages = tabs.filter(function (t) {
      return /^(https?|file):/i.test(t.url || "") && !STORE.test(t.url);
    }).sort(function (a, b) { return (b.lastAccessed || 0) - (a.lastAccessed || 0); });
    if (!pages.length) return { outcome: "no-page" };
    var tab = pages[0];
    return connect().then(function (host) {
      if (!host.ok) return showHostProblem(tab.id, host.error).then(function () { return { outcome: "host" }; });
      return refreshMenus().then(function () { return host; });
    }).then(function (host) {
      if (!host || host.outcome) return host;
      var entry = (lastMenus && lastMenus.entries || []).filter(function (e) {
        return e.page === "SPELLOPTION.HTM";
      })[0];
      return ensureContentScripts(tab.id).then(function () {
        return runPage(tab.id, 0, "SPELLOPTION.HTM", entry ? entry.location : "");
      }).then(function () { return { outcome: "shown" }; });
    });
  }).catch(function (e) { return { outcome: "failed", error: e.message }; });
}

var lastMenus = null;
chrome.runtime.onMessage.addListener(function (message, sender, reply) {
  var ownPage = sender.id === chrome.runtime.id && typeof sender.url === "string" &&
    sender.url.indexOf(chrome.runtime.getURL("options.html")) === 0;
  if (!ownPage || !message || message.scrivla !== "options") return false;
  openOptionsSheet().then(reply);
  return true;
});

// ---- the script pages ------------------------------------------------------------------------------
// Runs one of the module's script pages in a frame, as the toolbar button or a menu entry does.
function runPage(tabId, frameId, page, location) {
  var needsHost = page !== "SPELLCHECK.HTM";
  var state = connect();
  return state.then(function (host) {
    // Every page creates the object first: without the program there is nothing to run, and
    // the extension says so itself rather than through the page's alert.
    if (!host.ok) return showHostProblem(tabId, host.error).then(function () { return false; });
    return askFrame(tabId, frameId, {
      scrivla: "run", page: page, location: location || "", frame: frameId, host: host
    }).then(function (reply) {
      if (!reply.ok) console.warn("Scrivla: cannot run " + page + " here: " + reply.error);
      return reply;
    });
  }).catch(function (e) {
    console.warn("Scrivla: cannot run " + page + " here: " + e.message);
    return needsHost;
  });
}

// The check of a whole tab: the toolbar button and the keyboard shortcut ("check" in the
// manifest's commands, changeable at chrome://extensions/shortcuts).
function checkTab(tab) {
  if (!tab || typeof tab.id !== "number") return Promise.resolve();
  return checkReachableTab(tab, function () {
    return ensureContentScripts(tab.id).then(function () {
      return runPage(tab.id, 0, "SPELLCHECK.HTM", "");
    });
  });
}

chrome.action.onClicked.addListener(checkTab);
chrome.commands.onCommand.addListener(function (command, tab) {
  if (command !== "check") return;
  if (tab) {
    checkTab(tab);
    return;
  }
  chrome.tabs.query({ active: true, lastFocusedWindow: true }).then(function (tabs) {
    if (tabs.length) checkTab(tabs[0]);
  });
});

// ---- the context menu ----------------------------------------------------------------------------
// Entries come from the host (the user's MenuExt keys and the Extensions keys). The entry's
// page and location travel in its menu id, so a click after the worker restarted still knows.
var PAGE_CONTEXTS = ["page", "frame", "selection", "link", "editable", "image", "video", "audio"];
var menuKey = "";

function contextsOf(entry) {
  if (entry.where === "action") return ["action"];
  if (entry.contexts === null) return PAGE_CONTEXTS;
  var c = [];
  if (entry.contexts & 0x1) c.push("page", "frame");
  if (entry.contexts & 0x2) c.push("image");
  if (entry.contexts & 0x4) c.push("editable");
  if (entry.contexts & 0x8) c.push("page");
  if (entry.contexts & 0x10) c.push("selection");
  if (entry.contexts & 0x20) c.push("link");
  return c.length ? c.filter(function (v, i) { return c.indexOf(v) === i; }) : PAGE_CONTEXTS;
}

function applyMenus(result) {
  lastMenus = result;
  var key = JSON.stringify(result);
  if (key === menuKey) return Promise.resolve();
  menuKey = key;
  if (result.button) {
    buttonTitle = result.button;
    chrome.action.setTitle({ title: result.button });
  }
  return chrome.contextMenus.removeAll().then(function () {
    result.entries.forEach(function (entry, n) {
      chrome.contextMenus.create({
        id: JSON.stringify({ n: n, page: entry.page, location: entry.location }),
        title: entry.title,
        contexts: contextsOf(entry)
      });
    });
  });
}

var refreshing = null;
function refreshMenus() {
  if (refreshing) return refreshing;
  refreshing = connect().then(function (state) {
    if (!state.ok) return;
    return request("menus", {}).then(function (r) {
      if (r.ok) return applyMenus(r.result);
    });
  }).finally(function () { refreshing = null; });
  return refreshing;
}

// A click on one of our entries: its page runs in the frame that was clicked.
function menuClicked(info, tab) {
  var entry;
  try {
    entry = JSON.parse(info.menuItemId);
  } catch (e) {
    return;
  }
  if (!tab || !entry || typeof entry.page !== "string") return;
  var frame = entry.page === "SPELLCHECK.HTM" && info.frameId === undefined ? 0 : (info.frameId || 0);
  return ensureContentScripts(tab.id).then(function () {
    return runPage(tab.id, frame, entry.page, entry.location);
  });
}
chrome.contextMenus.onClicked.addListener(menuClicked);

chrome.runtime.onInstalled.addListener(function (details) {
  welcome(details);
  refreshMenus();
});
chrome.runtime.onStartup.addListener(function () { refreshMenus(); });
chrome.windows.onFocusChanged.addListener(function (id) {
  if (id !== chrome.windows.WINDOW_ID_NONE) refreshMenus();
});
