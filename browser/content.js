// Scrivla's content script: runs in every frame of every page (all frames, about:blank,
// srcdoc, data: and blob: frames included) and serves the document host operations over the
// live DOM for the native host, which reaches it through the service worker.
//
// The text model (the same contract as the embedded host):
//   - a text-editing context is a text area's or an input's value, or the text of a body;
//   - one character is one code point; a line break is one character ("\n" here, CR LF for
//     the host); a lone surrogate reads as U+FFFD;
//   - a body's text is the text of its rendered text nodes, one character per character
//     (white space is not collapsed: outside preformatted text each white-space character
//     reads as a space), with a line break between blocks and for each <br>, and a tab
//     between table cells; hidden elements, scripts, styles, form controls and frames
//     contribute nothing.
// Positions cross the bridge in code points. The host keeps its own copy of each text; this
// script keeps the copy it last told the host of ("known") and, when the page has changed the
// text since, maps the host's positions through the change and reports it (as a delta) with
// the next answer that can carry one.
(function () {
  "use strict";
  if (window.__scrivlaContentScript) return;
  window.__scrivlaContentScript = true;

  var P = ScrivlaProtocol;
  var myFrameId = null;
  var myTabId = null;

  // ---- the DOM, read through the browser's own accessors --------------------------------------
  // A page cannot change this script's prototypes (it runs in its own world), but the DOM's
  // named properties reach every world: a form field named "localName" is its form's
  // localName, an image named "body" is the document's body. Every read of the tree goes
  // through the prototypes' accessors, taken once here, so no name on a page can stand in for
  // one of them.
  var uncurry = Function.prototype.bind.bind(Function.prototype.call);

  function accessor(proto, name, part) {
    for (var p = proto; p; p = Object.getPrototypeOf(p)) {
      var d = Object.getOwnPropertyDescriptor(p, name);
      if (d) return d[part] ? uncurry(d[part]) : null;
    }
    return null;
  }
  function getter(proto, name) { return accessor(proto, name, "get"); }
  function method(proto, name) { return accessor(proto, name, "value"); }

  var dom = {
    nodeType: getter(Node.prototype, "nodeType"),
    childNodes: getter(Node.prototype, "childNodes"),
    firstChild: getter(Node.prototype, "firstChild"),
    nextSibling: getter(Node.prototype, "nextSibling"),
    previousSibling: getter(Node.prototype, "previousSibling"),
    parentNode: getter(Node.prototype, "parentNode"),
    parentElement: getter(Node.prototype, "parentElement"),
    isConnected: getter(Node.prototype, "isConnected"),
    ownerDocument: getter(Node.prototype, "ownerDocument"),
    getRootNode: method(Node.prototype, "getRootNode"),
    contains: method(Node.prototype, "contains"),
    data: getter(CharacterData.prototype, "data"),
    localName: getter(Element.prototype, "localName"),
    tagName: getter(Element.prototype, "tagName"),
    namespaceURI: getter(Element.prototype, "namespaceURI"),
    attributes: getter(Element.prototype, "attributes"),
    shadowRoot: getter(Element.prototype, "shadowRoot"),
    getAttribute: method(Element.prototype, "getAttribute"),
    getClientRects: method(Element.prototype, "getClientRects"),
    getBoundingClientRect: method(Element.prototype, "getBoundingClientRect"),
    scrollIntoView: method(Element.prototype, "scrollIntoView"),
    attrName: getter(Attr.prototype, "name"),
    attrValue: getter(Attr.prototype, "value"),
    mapLength: getter(NamedNodeMap.prototype, "length"),
    mapItem: method(NamedNodeMap.prototype, "item"),
    isContentEditable: getter(HTMLElement.prototype, "isContentEditable"),
    style: getter(HTMLElement.prototype, "style"),
    svgStyle: getter(SVGElement.prototype, "style"),
    focus: method(HTMLElement.prototype, "focus"),
    click: method(HTMLElement.prototype, "click"),
    editContext: getter(HTMLElement.prototype, "editContext"),
    contentWindow: {
      iframe: getter(HTMLIFrameElement.prototype, "contentWindow"),
      frame: getter(HTMLFrameElement.prototype, "contentWindow"),
      object: getter(HTMLObjectElement.prototype, "contentWindow")
    },
    assignedNodes: method(HTMLSlotElement.prototype, "assignedNodes"),
    body: getter(Document.prototype, "body"),
    documentElement: getter(Document.prototype, "documentElement"),
    designMode: getter(Document.prototype, "designMode"),
    activeElement: getter(Document.prototype, "activeElement"),
    getSelection: method(Document.prototype, "getSelection"),
    createRange: method(Document.prototype, "createRange"),
    createTreeWalker: method(Document.prototype, "createTreeWalker"),
    execCommand: method(Document.prototype, "execCommand"),
    hasFocus: method(Document.prototype, "hasFocus"),
    shadowActiveElement: getter(ShadowRoot.prototype, "activeElement"),
    shadowGetSelection: method(ShadowRoot.prototype, "getSelection")
  };

  // The accessors of a field, an input's or a text area's own.
  function fieldAccessors(proto) {
    return {
      value: accessor(proto, "value", "get"),
      setValue: accessor(proto, "value", "set"),
      readOnly: getter(proto, "readOnly"),
      disabled: getter(proto, "disabled"),
      selectionStart: getter(proto, "selectionStart"),
      selectionEnd: getter(proto, "selectionEnd"),
      setSelectionRange: method(proto, "setSelectionRange"),
      setRangeText: method(proto, "setRangeText"),
      select: method(proto, "select")
    };
  }
  var inputField = fieldAccessors(HTMLInputElement.prototype);
  inputField.type = getter(HTMLInputElement.prototype, "type");
  var textAreaField = fieldAccessors(HTMLTextAreaElement.prototype);

  function field(el) { return dom.localName(el) === "input" ? inputField : textAreaField; }

  function localName(el) { return dom.localName(el); }
  function isElement(node) { return dom.nodeType(node) === Node.ELEMENT_NODE; }
  function isText(node) { return dom.nodeType(node) === Node.TEXT_NODE; }
  function editable(el) {
    return !!el && isHtmlElement(el) && dom.isContentEditable(el);
  }
  function isHtmlElement(el) { return el instanceof HTMLElement; }

  // ---- listeners that stay -------------------------------------------------------------------
  // document.open() takes every listener off the window and the document (a page that writes
  // a frame's document anew does it, an editor filling its frame with document.write does):
  // when the document's own children are replaced, this script looks whether its listeners are
  // still there, and puts them back if not.
  var listeners = [];  // [target ("window" or "document"), type, listener, capture]
  var PROBE = "scrivla-probe-" + crypto.getRandomValues(new Uint32Array(2)).join("-");
  var probed = false;
  var listenedDocument = document;

  function targetOf(name) { return name === "window" ? window : document; }

  function standing(target, type, listener, capture) {
    listeners.push([target, type, listener, !!capture]);
    targetOf(target).addEventListener(type, listener, !!capture);
  }
  standing("window", PROBE, function () { probed = true; });

  // Also when the window shows a new document (a frame's first document replaced by the one
  // it loads keeps its window): the new document is watched and listened to.
  function standAgain() {
    var moved = listenedDocument !== document;
    if (moved) {
      listenedDocument = document;
      watch(document);
    }
    probed = false;
    window.dispatchEvent(new Event(PROBE));
    for (var i = 0; i < listeners.length; ++i) {
      var l = listeners[i];
      if (!probed || (moved && l[0] === "document")) targetOf(l[0]).addEventListener(l[1], l[2], l[3]);
    }
  }

  // ---- element ids ------------------------------------------------------------------------
  var nextId = 1;
  var idOf = new WeakMap();
  var byId = new Map();

  function elementId(el) {
    var id = idOf.get(el);
    if (!id) {
      id = nextId++;
      idOf.set(el, id);
      byId.set(id, new WeakRef(el));
    }
    return id;
  }

  function elementById(id) {
    var ref = byId.get(id);
    var el = ref && ref.deref();
    if (!el || !dom.isConnected(el) || dom.ownerDocument(el) !== document) return null;
    return el;
  }

  // ---- text helpers -------------------------------------------------------------------------
  // Lone surrogates become U+FFFD, one unit for one: positions stay.
  function sanitize(text) {
    return text.replace(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(^|[^\uD800-\uDBFF])[\uDC00-\uDFFF]/g,
      function (m, lead) {
        return lead === undefined ? "\uFFFD" : lead + "\uFFFD";
      });
  }

  var astral = /[\uD800-\uDFFF]/;

  // Where a text's characters beyond the 16-bit range lie: the sorted UTF-16 indices of the
  // leads of its two-unit characters (a lead before the last unit takes the unit after it).
  // The text is searched for surrogates once, and every position on it is then converted by
  // a search of that list, not by a walk of the text: a story's bounds, a range's ends and the
  // story's length are all converted on the same text. The last few texts are kept (a body's
  // story keeps the list of its text up to date through its edits, and hands it in here).
  var PAIRS_KEPT = 4;
  var pairsKept = [];  // [{text, pairs}], the latest first

  function keepPairs(text, pairs) {
    pairsKept.unshift({ text: text, pairs: pairs });
    if (pairsKept.length > PAIRS_KEPT) pairsKept.length = PAIRS_KEPT;
    return pairs;
  }

  function pairsIn(text, from, to, offset, out) {
    for (var u = from; u < to; ++u) {
      var c = text.charCodeAt(u);
      if (c >= 0xD800 && c <= 0xDBFF && u + 1 < to) {
        out.push(u + offset);
        ++u;
      }
    }
    return out;
  }

  function pairsOf(text) {
    for (var i = 0; i < pairsKept.length; ++i) {
      if (pairsKept[i].text === text) return pairsKept[i].pairs;
    }
    return keepPairs(text, astral.test(text) ? pairsIn(text, 0, text.length, 0, []) : []);
  }

  // The number of entries of the sorted `list` below `value`.
  function countBelow(list, value) {
    var lo = 0;
    var hi = list.length;
    while (lo < hi) {
      var mid = (lo + hi) >> 1;
      if (list[mid] < value) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  }

  // Code point index -> UTF-16 index in `text`.
  function toUnits(text, cp) {
    var pairs = pairsOf(text);
    if (!pairs.length) return Math.min(cp, text.length);
    // The i-th pair's lead is code point pairs[i] - i: the pairs before code point cp are
    // those whose lead's code point is below it.
    var lo = 0;
    var hi = pairs.length;
    while (lo < hi) {
      var mid = (lo + hi) >> 1;
      if (pairs[mid] - mid < cp) lo = mid + 1;
      else hi = mid;
    }
    return Math.min(cp + lo, text.length);
  }

  // UTF-16 index -> code point index (an index between the two units of a character counts
  // that character).
  function toPoints(text, units) {
    var pairs = pairsOf(text);
    var u = Math.min(units, text.length);
    if (!pairs.length) return u;
    return u - countBelow(pairs, u - 1);
  }

  function pointLength(text) { return toPoints(text, text.length); }

  // The change from `a` to `b` as one stretch: {at, removed, text} in code points of `a`.
  function diff(a, b) {
    var max = Math.min(a.length, b.length);
    var p = 0;
    while (p < max && a.charCodeAt(p) === b.charCodeAt(p)) ++p;
    if (p > 0 && p < a.length && isHigh(a.charCodeAt(p - 1))) --p;
    var s = 0;
    while (s < max - p && a.charCodeAt(a.length - 1 - s) === b.charCodeAt(b.length - 1 - s)) ++s;
    if (s > 0 && s < a.length - p && isLow(a.charCodeAt(a.length - s))) --s;
    var removed = a.slice(p, a.length - s);
    return {
      at: toPoints(a, p),
      removed: pointLength(removed),
      text: b.slice(p, b.length - s)
    };
  }

  function isHigh(c) { return c >= 0xD800 && c <= 0xDBFF; }
  function isLow(c) { return c >= 0xDC00 && c <= 0xDFFF; }

  // A position (code points of the text before `d`) after the change `d`.
  function through(d, pos) {
    if (!d) return pos;
    if (pos <= d.at) return pos;
    var inserted = pointLength(d.text);
    if (pos >= d.at + d.removed) return pos + inserted - d.removed;
    return d.at + inserted;
  }

  // The same, but a position at the place of an insertion goes after the inserted text.
  function throughAfter(d, pos) {
    if (d && pos === d.at && d.removed === 0) return pos + pointLength(d.text);
    return through(d, pos);
  }

  function normalizeBreaks(text) { return text.replace(/\r\n?/g, "\n"); }

  // ---- kinds of element -----------------------------------------------------------------------
  var XHTML = "http://www.w3.org/1999/xhtml";

  // The children of a node as the page shows them: an element with an open shadow root shows
  // that root's children (a closed root cannot be seen), and a slot shows what is assigned to
  // it (or its own children when nothing is). Fields and text inside open shadow roots so come
  // in document order, at the place where the page shows them.
  function shownChildren(node) {
    var root = isElement(node) ? dom.shadowRoot(node) : null;
    if (root) {
      watch(root);
      return dom.childNodes(root);
    }
    if (isElement(node) && localName(node) === "slot" && node instanceof HTMLSlotElement &&
        dom.getRootNode(node) instanceof ShadowRoot) {
      var assigned = dom.assignedNodes(node);
      if (assigned.length) return assigned;
    }
    return dom.childNodes(node);
  }

  // The element that has the focus, inside open shadow roots too.
  function activeElement() {
    var active = dom.activeElement(document);
    for (var root = active && dom.shadowRoot(active); root && dom.shadowActiveElement(root);
         root = dom.shadowRoot(active)) {
      active = dom.shadowActiveElement(root);
    }
    return active;
  }

  // The selection that holds points of `node`'s tree: a shadow root has its own.
  function selectionFor(node) {
    var root = node ? dom.getRootNode(node) : document;
    if (root instanceof ShadowRoot && dom.shadowGetSelection) return dom.shadowGetSelection(root);
    return dom.getSelection(document);
  }

  function isHtml(el) { return dom.namespaceURI(el) === XHTML; }

  function bodyElement() {
    var b = dom.body(document);
    return b && localName(b) === "body" ? b : null;
  }

  // Inputs that take typed text: text, search, url, tel, email, and any type the browser does
  // not know (which it shows as a text field), but for the old "datetime" the host's walker
  // counts among the date kinds. Buttons, check boxes, pickers of dates, colours and files,
  // numbers and passwords are never fields: what they hold is not prose.
  var NOT_TEXT_TYPES = {
    button: 1, submit: 1, reset: 1, checkbox: 1, radio: 1, image: 1, file: 1, color: 1,
    range: 1, date: 1, datetime: 1, "datetime-local": 1, month: 1, week: 1, time: 1, hidden: 1,
    password: 1, number: 1
  };

  function inputType(el) {
    var type = dom.getAttribute(el, "type");
    return type === null ? "text" : String(type).trim().toLowerCase();
  }

  function takesText(el) {
    var type = inputType(el);
    return NOT_TEXT_TYPES[type] !== 1;
  }

  // A field that takes typed text but shows none of it (no opacity, no colour, no room), or an
  // element that takes its text input through an edit context: the text it edits is kept in
  // a model of the page and shown elsewhere, in elements that are not editable. Writing into
  // such a field garbles that model; it is left out and named.
  function keepsTextElsewhere(el) {
    if (dom.editContext && isHtmlElement(el) && dom.editContext(el)) return true;
    if (!isField(el)) return false;
    if (!dom.getClientRects(el).length) return false;  // not rendered: a field hidden by its page
    var box = dom.getBoundingClientRect(el);
    if (box.width <= 2 || box.height <= 2) return true;
    var style = getComputedStyle(el);
    return parseFloat(style.opacity) === 0 || transparent(style.color);
  }

  function transparent(colour) {
    if (colour === "transparent") return true;
    var m = /^rgba\((?:[^,]+,){3}\s*([0-9.]+)\s*\)$/.exec(colour);
    return !!m && parseFloat(m[1]) === 0;
  }

  // The root of an editable region: an element the browser edits whose parent it does not.
  function regionRoot(el) {
    if (!isHtmlElement(el) || !editable(el)) return false;
    var parent = dom.parentElement(el);
    return !parent || !editable(parent);
  }

  // The editability an element gives its children, from its own attribute and what its parent
  // gives (what the browser's isContentEditable says, without a style of each element: in a
  // deep hidden tree that costs the depth for every element).
  function editableFrom(el, inherited) {
    if (!isHtml(el)) return inherited;
    var v = dom.getAttribute(el, "contenteditable");
    if (v === null) return inherited;
    v = String(v).toLowerCase();
    if (v === "" || v === "true" || v === "plaintext-only") return true;
    return v === "false" ? false : inherited;
  }

  // `root`: whether `el` is the root of an editable region (asked of the browser when not told).
  function kindOf(el, root) {
    if (!isHtml(el)) return "other";
    switch (localName(el)) {
      case "body": return el === bodyElement() ? "body" : "other";
      case "div": return dom.editContext && dom.editContext(el) ? "other" : "div";
      case "textarea": return keepsTextElsewhere(el) ? "other" : "textarea";
      case "input": return takesText(el) && !keepsTextElsewhere(el) ? "input" : "other";
      case "object": return "object";
      case "frame": return "frame";
      case "iframe": return "iframe";
    }
    // Any other element the page makes the root of an editable region (a custom element, a
    // paragraph) is checked as an editable division is.
    if (root === undefined) root = regionRoot(el);
    return root && !keepsTextElsewhere(el) ? "div" : "other";
  }

  // An input or a text area, whatever its type: what the page's edits are refused for.
  function isFieldElement(el) {
    if (!el || !isElement(el) || !isHtml(el)) return false;
    var name = localName(el);
    return name === "textarea" || name === "input";
  }

  // A field the check reads and corrects: a text area, or an input that takes typed text.
  function isField(el) {
    if (!isFieldElement(el)) return false;
    return localName(el) === "textarea" || takesText(el);
  }

  // Inputs whose selection can be set (email cannot).
  function selectable(el) {
    if (localName(el) === "textarea") return true;
    try {
      return inputField.selectionStart(el) !== null;
    } catch (e) {
      return false;
    }
  }

  function fieldValue(el) { return String(field(el).value(el)); }

  function fieldText(el) {
    var v = sanitize(fieldValue(el));
    return localName(el) === "textarea" ? normalizeBreaks(v) : v.replace(/[\r\n]/g, "");
  }

  // A short name of an element for the user: what the page calls it (its label for assistive
  // technology, its id, its name or title), or what it is.
  function describe(el) {
    var noun = "element";
    if (isFieldElement(el)) {
      noun = localName(el) === "textarea" ? "text area" : isField(el) ? "text field" : "field";
    } else if (editable(el)) {
      noun = "editable region";
    }
    var name = "";
    for (var n = el, up = 0; n && !name && up < 4; n = dom.parentElement(n), ++up) {
      var attrs = up === 0 ? ["aria-label", "id", "name", "title"] : ["aria-label", "id"];
      for (var i = 0; i < attrs.length && !name; ++i) name = dom.getAttribute(n, attrs[i]) || "";
    }
    name = sanitize(String(name)).replace(/\s+/g, " ").trim();
    if (name.length > 80) name = name.slice(0, 79) + "\u2026";
    return (name ? noun + " '" + name + "'" : noun).slice(0, 200);
  }

  // ---- the body's text -------------------------------------------------------------------------
  var SKIPPED = {
    script: 1, style: 1, noscript: 1, template: 1, head: 1, title: 1, iframe: 1, frame: 1,
    frameset: 1, object: 1, embed: 1, input: 1, textarea: 1, select: 1, button: 1, svg: 1,
    math: 1, canvas: 1, video: 1, audio: 1, img: 1
  };

  var bodyCache = null;  // {body, text, length, pairs, segs, breaks, bounds, nodeSeg}
  var bodyDirty = true;
  var observer = new MutationObserver(function (records) {
    bodyDirty = true;
    for (var i = 0; i < records.length; ++i) {
      if (records[i].target === document) {
        standAgain();
        break;
      }
    }
  });

  // Watches `root` (the document, or a shadow root the text is read from) for changes.
  function watch(root) {
    try {
      observer.observe(root, {
        subtree: true, childList: true, characterData: true, attributes: true
      });
    } catch (e) { /* a document that cannot be watched is rebuilt every time */ }
  }
  watch(document);

  function preformatted(style) {
    var ws = style.whiteSpace;
    return ws === "pre" || ws === "pre-wrap" || ws === "pre-line" || ws === "break-spaces";
  }

  // A text node's data as the story reads it (one character for each of the data's).
  function storyData(data, pre) {
    data = sanitize(data);
    // Line breaks inside preformatted text are breaks of the story too: they stay "\n".
    return pre ? data.replace(/\r/g, "\n").replace(/\f/g, " ") : data.replace(/[\t\n\r\f]/g, " ");
  }

  function onlySpace(data) { return /^[ \t\n\r\f]*$/.test(data); }

  function childIndex(node) {
    var i = 0;
    for (var n = dom.previousSibling(node); n; n = dom.previousSibling(n)) ++i;
    return i;
  }

  function buildBody(body) {
    var pieces = [];
    var length = 0;
    var segs = [];     // {s, n, node, pre, i}: characters s .. s+n-1 are the node's data
    var breaks = [];   // {s, before: [node, offset], after: [node, offset]}
    var bounds = [];   // [id, start, end] in units, for every element in the body
    var waiting = [];  // bounds entries whose start waits for the next character
    var pending = "";  // a separator to write before the next character
    var spaces = [];   // white-space-only text nodes held back
    var preCache = new Map();  // element -> preformatted, from the one style read of it

    function lastPoint() {
      if (segs.length && (!breaks.length || breaks[breaks.length - 1].s < segs[segs.length - 1].s)) {
        var seg = segs[segs.length - 1];
        return [seg.node, seg.n];
      }
      if (breaks.length) return breaks[breaks.length - 1].after;
      return [body, 0];
    }

    function emitBreak(ch, before, after) {
      breaks.push({ s: length, before: before, after: after });
      pieces.push(ch);
      ++length;
    }

    function flush(nextPoint) {
      if (pending && length > 0) emitBreak(pending, lastPoint(), nextPoint);
      pending = "";
      for (var i = 0; i < waiting.length; ++i) waiting[i][1] = length;
      waiting.length = 0;
    }

    function addText(node, pre) {
      var data = storyData(dom.data(node), pre);
      segs.push({ s: length, n: data.length, node: node, pre: pre, i: segs.length });
      pieces.push(data);
      length += data.length;
    }

    function separator(ch) {
      spaces.length = 0;
      if (length === 0) return;
      if (pending === "\n") return;
      pending = ch;
    }

    function isPre(el) {
      if (!el) return false;
      var v = preCache.get(el);
      if (v === undefined) {
        v = preformatted(getComputedStyle(el));
        preCache.set(el, v);
      }
      return v;
    }

    function visitText(node) {
      var data = dom.data(node);
      if (!data) return;
      var pre = isPre(dom.parentElement(node));
      if (!pre && onlySpace(data)) {
        // White space alone between blocks shows as nothing: it is held, and written only
        // when more text of the same block follows.
        if (length > 0 && !pending) spaces.push(node);
        return;
      }
      flush([node, 0]);
      for (var h = 0; h < spaces.length; ++h) addText(spaces[h], false);
      spaces.length = 0;
      addText(node, pre);
    }

    // Enters element `el`: its bounds entry, and whether its children are read ({el, entry,
    // block, display} to close it after them) or not (null).
    function enter(el) {
      var entry = [elementId(el), -1, -1];
      bounds.push(entry);
      var name = isHtml(el) ? localName(el) : "";
      if (name === "br") {
        spaces.length = 0;
        var parent = dom.parentNode(el);
        var index = childIndex(el);
        flush([parent, index]);
        entry[1] = length;
        emitBreak("\n", [parent, index], [parent, index + 1]);
        entry[2] = length;
        return null;
      }
      if (SKIPPED[name] || (!isHtml(el) && el !== body)) {
        entry[1] = entry[2] = length;
        return null;
      }
      // The element's one style read of this reading: its text's white space comes from it too.
      var style = getComputedStyle(el);
      if (style.display === "none" || style.visibility === "hidden" ||
          style.visibility === "collapse") {
        entry[1] = entry[2] = length;
        return null;
      }
      preCache.set(el, preformatted(style));
      var display = style.display;
      var block = display.indexOf("inline") !== 0 && display !== "contents";
      if (block && el !== body) separator(display === "table-cell" ? "\t" : "\n");
      waiting.push(entry);
      return { entry: entry, block: block, display: display, el: el };
    }

    function leave(open) {
      var at = waiting.lastIndexOf(open.entry);
      if (at >= 0) {
        waiting.splice(at, 1);
        open.entry[1] = length;
      }
      open.entry[2] = length;
      if (open.block && open.el !== body && open.display !== "table-cell") separator("\n");
    }

    // Depth first, with a stack of its own (a page may nest elements deeper than any script
    // stack): each level holds the element entered and its children still to read.
    function visitAll(root) {
      var first = enter(root);
      if (!first) return;
      var stack = [{ open: first, children: shownChildren(root), next: 0 }];
      while (stack.length) {
        var top = stack[stack.length - 1];
        if (top.next >= top.children.length) {
          stack.pop();
          leave(top.open);
          continue;
        }
        var child = top.children[top.next++];
        try {
          if (isText(child)) {
            visitText(child);
          } else if (isElement(child)) {
            var open = enter(child);
            if (open) stack.push({ open: open, children: shownChildren(child), next: 0 });
          }
        } catch (e) {
          // An element the page broke (a getter that throws): it gives no text.
        }
      }
    }

    visitAll(body);
    var text = pieces.join("");
    var nodeSeg = new Map();
    for (var m = 0; m < segs.length; ++m) nodeSeg.set(segs[m].node, segs[m]);
    return {
      body: body, text: text, length: length, pairs: pairsOf(text), segs: segs, breaks: breaks,
      bounds: bounds, nodeSeg: nodeSeg
    };
  }

  // The story after changes of the page that only changed the data of text nodes it reads
  // (the browser's edit of a word inside one text node): each node's new text goes in place
  // of its old, and what comes after it (its pieces, breaks, element bounds and characters
  // beyond 16 bits) moves by the change of length. False when the story must be read again:
  // nodes added or removed, an attribute changed (a style may have), a text node the story
  // does not read, or one that became white space alone.
  function followEdits(story, records) {
    var nodes = [];
    for (var i = 0; i < records.length; ++i) {
      if (records[i].type !== "characterData") return false;
      if (nodes.indexOf(records[i].target) < 0) nodes.push(records[i].target);
    }
    for (var j = 0; j < nodes.length; ++j) {
      if (!followText(story, nodes[j])) return false;
    }
    return true;
  }

  function followText(story, node) {
    var seg = story.nodeSeg.get(node);
    if (!seg) return false;
    var raw = dom.data(node);
    if (!raw || (!seg.pre && onlySpace(raw))) return false;
    var data = storyData(raw, seg.pre);
    var start = seg.s;
    var end = seg.s + seg.n;
    var delta = data.length - seg.n;
    story.text = story.text.slice(0, start) + data + story.text.slice(end);
    story.length += delta;
    var pairs = story.pairs;
    var first = countBelow(pairs, start);
    var after = countBelow(pairs, end);
    var moved = pairsIn(data, 0, data.length, start, pairs.slice(0, first));
    for (var p = after; p < pairs.length; ++p) moved.push(pairs[p] + delta);
    story.pairs = keepPairs(story.text, moved);
    seg.n = data.length;
    for (var k = seg.i + 1; k < story.segs.length; ++k) story.segs[k].s += delta;
    var breaks = story.breaks;
    for (var b = 0; b < breaks.length; ++b) {
      if (breaks[b].s >= end) breaks[b].s += delta;
      var before = breaks[b].before;
      if (before[0] === node && before[1] === end - start) before[1] = data.length;
    }
    // An element's text starts and ends at the edges of its nodes: a bound at the node's end
    // or after it moves.
    var bounds = story.bounds;
    for (var e = 0; e < bounds.length; ++e) {
      if (bounds[e][1] >= end) bounds[e][1] += delta;
      if (bounds[e][2] >= end) bounds[e][2] += delta;
    }
    return true;
  }

  function bodyStory(force) {
    var body = bodyElement();
    if (!body) return null;
    if (force || bodyDirty || !bodyCache || bodyCache.body !== body) {
      // Taking the records clears what the observer holds, so our own reading is not counted
      // as a change.
      bodyCache = buildBody(body);
      observer.takeRecords();
      bodyDirty = false;
    }
    return bodyCache;
  }

  // The piece of the story that holds character u: {seg} or {brk}.
  function holder(story, u) {
    var segs = story.segs;
    var lo = 0;
    var hi = segs.length;
    while (lo < hi) {
      var mid = (lo + hi) >> 1;
      if (segs[mid].s <= u) lo = mid + 1;
      else hi = mid;
    }
    if (lo > 0 && u < segs[lo - 1].s + segs[lo - 1].n) return { seg: segs[lo - 1] };
    var breaks = story.breaks;
    lo = 0;
    hi = breaks.length;
    while (lo < hi) {
      var m = (lo + hi) >> 1;
      if (breaks[m].s < u) lo = m + 1;
      else hi = m;
    }
    return { brk: breaks[lo] };
  }

  // The DOM point at story unit `u`: with bias "start", the point before character u; with
  // "end", the point after character u - 1.
  function domPoint(story, u, bias) {
    var n = story.length;
    if (bias === "start" && u < n) {
      var h = holder(story, u);
      return h.seg ? [h.seg.node, u - h.seg.s] : h.brk.before;
    }
    if (u > 0 && u <= n) {
      var g = holder(story, u - 1);
      return g.seg ? [g.seg.node, u - g.seg.s] : g.brk.after;
    }
    if (n > 0) return domPoint(story, 0, "start");
    return [story.body, dom.childNodes(story.body).length];
  }

  // The story unit of a DOM point (the first character at or after it).
  function storyUnit(story, node, offset) {
    if (isText(node)) {
      var seg = story.nodeSeg.get(node);
      if (seg) return seg.s + Math.min(offset, seg.n);
      return nextUnitAfter(story, node);
    }
    var child = dom.childNodes(node)[offset];
    if (!child) return nextUnitAfter(story, node);
    return firstUnitFrom(story, child);
  }

  function firstUnitFrom(story, start) {
    // The first text node or <br> at or after `start` in document order.
    var walker = dom.createTreeWalker(document, story.body, NodeFilter.SHOW_ALL);
    walker.currentNode = start;
    for (var n = start; n; n = walker.nextNode()) {
      if (isText(n)) {
        var seg = story.nodeSeg.get(n);
        if (seg) return seg.s;
      } else if (isElement(n) && localName(n) === "br") {
        for (var b = 0; b < story.breaks.length; ++b) {
          var at = story.breaks[b].before;
          if (at[0] === dom.parentNode(n) && at[1] === childIndex(n)) return story.breaks[b].s;
        }
      }
    }
    return story.length;
  }

  function nextUnitAfter(story, node) {
    for (var n = node; n && n !== story.body; n = dom.parentNode(n)) {
      if (dom.nextSibling(n)) return firstUnitFrom(story, dom.nextSibling(n));
    }
    return story.length;
  }

  function domRange(story, su, eu) {
    var range = dom.createRange(document);
    var start = domPoint(story, su, eu > su ? "start" : "end");
    var end = eu > su ? domPoint(story, eu, "end") : start;
    range.setStart(start[0], start[1]);
    range.setEnd(end[0], end[1]);
    return range;
  }

  // ---- stories: what the host knows ---------------------------------------------------------
  var known = new Map();  // element id -> text the host has

  function currentText(id) {
    var el = elementById(id);
    if (!el) return null;
    if (isField(el)) return fieldText(el);
    if (el === bodyElement()) return bodyStory(false).text;
    return null;
  }

  // The host's positions on story `id`, mapped onto the page's text as it is now. Throws
  // "gone" when the story's element left the page.
  function rebase(id, start, end) {
    var now = currentText(id);
    if (now === null) throw new Error("gone");
    var before = known.has(id) ? known.get(id) : now;
    var change = before === now ? null : diff(before, now);
    // The same text: the page's copy stands for it (its code points are known).
    if (!change && known.has(id)) known.set(id, now);
    // Text the page inserted right at an edge of the range stays outside it.
    var s = end > start ? throughAfter(change, start) : through(change, start);
    var e = Math.max(s, through(change, end));
    var length = pointLength(now);
    s = Math.min(s, length);
    e = Math.min(e, length);
    return { now: now, change: change, start: s, end: e,
             startUnits: toUnits(now, s), endUnits: toUnits(now, e) };
  }

  // A range whose text is no longer `word` (the page changed the text around it in a way one
  // change cannot tell) is moved onto the occurrence of the word nearest to it.
  function anchor(r, word) {
    if (typeof word !== "string" || word === "") return r;
    var units = sanitize(normalizeBreaks(word));
    if (r.now.slice(r.startUnits, r.endUnits) === units) return r;
    var best = -1;
    for (var at = r.now.indexOf(units); at >= 0; at = r.now.indexOf(units, at + 1)) {
      if (best < 0 || Math.abs(at - r.startUnits) < Math.abs(best - r.startUnits)) best = at;
    }
    if (best < 0) return r;
    r.startUnits = best;
    r.endUnits = best + units.length;
    r.start = toPoints(r.now, r.startUnits);
    r.end = toPoints(r.now, r.endUnits);
    return r;
  }

  function editingHost(node) {
    var el = isElement(node) ? node : dom.parentElement(node);
    if (dom.designMode(document) === "on") return bodyElement();
    while (el && dom.parentElement(el) && editable(dom.parentElement(el))) el = dom.parentElement(el);
    return el;
  }

  function focusQuietly(el) {
    // In a frame, the frame takes the focus first: the keys the user presses next (Ctrl+Z)
    // go to the element that was corrected.
    if (el && !dom.hasFocus(document)) window.focus();
    if (el && activeElement() !== el && isHtmlElement(el)) {
      selectionChanged();
      dom.focus(el, { preventScroll: true });
    }
  }

  // The focus is on `el` (an element that cannot take it, hidden by a style sheet or
  // disabled, leaves it where it was: what the browser edits next is not `el`).
  function focused(el) { return !!el && activeElement() === el; }

  function applySelection(id, r) {
    var el = elementById(id);
    if (isField(el)) {
      focusQuietly(el);
      selectionChanged();
      if (selectable(el)) field(el).setSelectionRange(el, r.startUnits, r.endUnits);
      else field(el).select(el);
      return;
    }
    var story = bodyStory(false);
    var range = domRange(story, r.startUnits, r.endUnits);
    focusQuietly(editingHost(range.startContainer));
    var sel = dom.getSelection(document);
    selectionChanged();
    sel.removeAllRanges();
    sel.addRange(range);
  }

  // ---- the operations ---------------------------------------------------------------------------
  var ops = {};

  function selectionInfo() {
    var none = { type: "None", element: null, start: 0, end: 0 };
    var active = activeElement();
    if (active && isFieldElement(active)) {
      // A field that is not checked (a button, a field whose text is kept elsewhere) has no
      // selection to check: the whole page is.
      if (kindOf(active) === "other" || !selectable(active)) return none;
      var text = fieldText(active);
      var s = toPoints(text, field(active).selectionStart(active));
      var e = toPoints(text, field(active).selectionEnd(active));
      return { type: e > s ? "Text" : "None", element: elementId(active), start: s, end: e };
    }
    var sel = dom.getSelection(document);
    var body = bodyElement();
    if (!sel || sel.rangeCount === 0 || !body) return none;
    var range = sel.getRangeAt(0);
    if (!dom.contains(body, range.commonAncestorContainer)) return none;
    var story = bodyStory(false);
    var su = storyUnit(story, range.startContainer, range.startOffset);
    var eu = Math.max(su, storyUnit(story, range.endContainer, range.endOffset));
    var bodyId = elementId(body);
    var now = story.text;
    var before = known.has(bodyId) ? known.get(bodyId) : null;
    if (before !== null && before !== now) {
      // The host's copy is older: it asks for the story again (the selection's positions are
      // on the page's text as it is now).
      known.delete(bodyId);
    }
    var sp = toPoints(now, su);
    var ep = toPoints(now, eu);
    return { type: ep > sp ? "Text" : "None", element: bodyId, start: sp, end: ep };
  }

  var snapshots = null;  // the elements of the snapshot being paged out

  ops.snapshot = function (args) {
    if (args.from === 0 || !snapshots) return buildSnapshot().then(function (all) {
      snapshots = all;
      return page(args.from);
    });
    return page(args.from);
  };

  function page(from) {
    var all = snapshots;
    var limit = P.snapshotElementsPerMessage;
    var budget = 700000;
    var out = [];
    var i = from;
    for (; i < all.elements.length && out.length < limit; ++i) {
      var size = JSON.stringify(all.elements[i]).length;
      if (out.length && size > budget) break;
      budget -= size;
      out.push(all.elements[i]);
    }
    return {
      url: all.url, designMode: all.designMode, body: all.body, selection: all.selection,
      elements: out, next: i < all.elements.length ? i : null,
      unchecked: from === 0 ? all.unchecked : []
    };
  }

  var MAX_UNCHECKED = 256;

  // What a snapshot found and cannot check safely: {kind, label} for the user.
  function uncheckedList() {
    var list = [];
    list.add = function (kind, label) {
      if (list.length < MAX_UNCHECKED) list.push({ kind: kind, label: String(label).slice(0, 200) });
    };
    return list;
  }

  function buildSnapshot() {
    var records = [];
    var frames = [];
    var unchecked = uncheckedList();
    var root = dom.documentElement(document);
    if (root) walkElements(root, records, frames, unchecked);
    var body = bodyElement();
    return Promise.all(frames.map(function (f) {
      return frameIdOf(f.el).then(function (id) {
        f.record.frame = id;
        if (id === null) unchecked.add("frame", frameLabel(f.el));
      });
    })).then(function () {
      return {
        url: String(location.href).slice(0, 8192),
        designMode: String(dom.designMode(document) || "off"),
        body: body ? elementId(body) : null,
        selection: selectionInfo(),
        elements: records,
        unchecked: unchecked.slice()
      };
    });
  }

  function frameLabel(el) {
    var label = describe(el);
    if (label !== "element") return label.replace(/^element/, "frame");
    var src = dom.getAttribute(el, "src") || "";
    try {
      src = src ? new URL(src, location.href).host || src : "";
    } catch (e) { /* the attribute as written */ }
    return src ? "frame of " + src : "frame";
  }

  function styleOf(el) {
    if (isHtmlElement(el)) return dom.style(el);
    if (el instanceof SVGElement) return dom.svgStyle(el);
    return null;
  }

  // The record of one element (its children are not in it).
  function elementRecord(el, parentId, root, frames, unchecked) {
    var id = elementId(el);
    var attrs = {};
    var long = [];
    var list = dom.attributes(el);
    var count = dom.mapLength(list);
    for (var i = 0; i < count && i < 256; ++i) {
      var a = dom.mapItem(list, i);
      var name = dom.attrName(a);
      var value = dom.attrValue(a);
      if (!name || name.length > 256) continue;
      if (value.length > 4096) long.push(name);
      else attrs[name] = sanitize(value);
    }
    var style = styleOf(el);
    var record = {
      id: id, parent: parentId,
      tag: (isHtml(el) ? localName(el).toUpperCase() : dom.tagName(el)).slice(0, 128),
      kind: kindOf(el, root), attrs: attrs,
      display: style ? String(style.display || "") : "",
      visibility: style ? String(style.visibility || "") : ""
    };
    if (long.length) record.long = long.slice(0, 256);
    if (record.kind === "input" || record.kind === "textarea") {
      if (record.kind === "input") record.type = String(inputField.type(el) || "text").toLowerCase();
      var text = fieldText(el);
      if (text.length <= 262144) {
        record.value = text;
        known.set(id, text);
      }
    } else if (record.kind === "other" && keepsTextElsewhere(el)) {
      unchecked.add("code editor", describe(el));
    }
    if (record.kind === "frame" || record.kind === "iframe" || record.kind === "object") {
      record.frame = null;
      var win = dom.contentWindow[record.kind](el);
      if (win) frames.push({ el: el, win: win, record: record });
    }
    return record;
  }

  // Every element of the document in document order (as the page shows it, open shadow roots
  // and slots included), with a stack of its own: a page may nest elements deeper than any
  // script stack. An element the page broke (a getter of its own that throws) is recorded as
  // an element with nothing to check, and named.
  function walkElements(root, records, frames, unchecked) {
    var designMode = dom.designMode(document) === "on";
    var stack = [{ el: root, parent: null, editable: false }];
    while (stack.length) {
      var item = stack.pop();
      var el = item.el;
      var record;
      var editable;
      try {
        editable = el === bodyElement() && designMode ? true : editableFrom(el, item.editable);
        record = elementRecord(el, item.parent, editable && !item.editable, frames, unchecked);
      } catch (e) {
        record = { id: elementId(el), parent: item.parent, tag: "", kind: "other", attrs: {},
                   display: "", visibility: "" };
        var label = "element";
        try { label = describe(el); } catch (e2) { /* the page broke its names too */ }
        unchecked.add("element", label);
        records.push(record);
        continue;
      }
      records.push(record);
      var shown;
      try {
        shown = shownChildren(el);
      } catch (e) {
        continue;
      }
      for (var c = shown.length - 1; c >= 0; --c) {
        if (isElement(shown[c])) stack.push({ el: shown[c], parent: record.id, editable: editable });
      }
    }
  }

  ops.story = function (args) {
    var el = elementById(args.element);
    if (!el) throw new Error("gone");
    var text;
    var bounds = [];
    if (isField(el)) {
      text = fieldText(el);
    } else if (el === bodyElement()) {
      var story = bodyStory(false);
      text = story.text;
      if (args.from === 0) {
        for (var i = 0; i < story.bounds.length && i < 100000; ++i) {
          var b = story.bounds[i];
          bounds.push([b[0], toPoints(text, b[1]), toPoints(text, b[2])]);
        }
      }
    } else {
      throw new Error("not a text");
    }
    known.set(args.element, text);
    var from = toUnits(text, args.from);
    var to = toUnits(text, args.from + P.storyUnitsPerMessage / 2);
    return {
      text: text.slice(from, to), bounds: bounds,
      next: to < text.length ? toPoints(text, to) : null
    };
  };

  ops.attribute = function (args) {
    var el = elementById(args.element);
    if (!el) throw new Error("gone");
    var v = dom.getAttribute(el, args.name);
    return { value: v === null ? null : sanitize(v).slice(0, 2097152) };
  };

  ops.selection = function () { return { selection: selectionInfo() }; };

  ops.select = function (args) {
    applySelection(args.element, rebase(args.element, args.start, args.end));
  };

  ops.scroll = function (args) {
    var r = rebase(args.element, args.start, args.end);
    var el = elementById(args.element);
    var block = args.top ? "start" : "nearest";
    if (isField(el)) {
      dom.scrollIntoView(el, { block: block, inline: "nearest" });
      return;
    }
    var range = domRange(bodyStory(false), r.startUnits, r.endUnits);
    var target = isElement(range.startContainer) ? range.startContainer
                                                 : dom.parentElement(range.startContainer);
    if (target) dom.scrollIntoView(target, { block: block, inline: "nearest" });
  };

  ops.empty = function () {
    var active = activeElement();
    if (active && isField(active) && selectable(active)) {
      var end = field(active).selectionEnd(active);
      field(active).setSelectionRange(active, end, end);
    }
    // The highlight goes, the caret stays where the selection ended (after the last
    // correction, or after the last word shown).
    var sel = dom.getSelection(document);
    if (sel && sel.rangeCount) sel.collapseToEnd();
  };

  // A correction is made the way the browser makes its own spelling correction, so that every
  // editor takes it into its own model, whatever its make:
  //   1. the field (or the editing host) gets the focus and the word is selected;
  //   2. a cancelable "beforeinput" with inputType "insertReplacementText" goes to it: in a
  //      field with the new text as `data`, in an editable element with the new text in
  //      `dataTransfer` and the word as its target range. Editors that keep a model of their
  //      own take their edits from this event: they make the change themselves and cancel it;
  //   3. when nobody cancelled it, the browser's own edit replaces the selection
  //      (execCommand "insertText": one step of the page's undo history, the caret after the
  //      new text), and the page hears it as the "input" of a spelling correction.
  // An editor that made the change itself may render it later (after a microtask or a task):
  // the edit ends, and the next request runs, when the text has changed (at most EDIT_WAIT_MS).
  var EDIT_WAIT_MS = 2000;

  // Runs `fn` in a task of its own, soon: a timer may wait for the next frame (or longer in a
  // page the browser throttles), a message on a channel does not.
  var taskChannel = new MessageChannel();
  var tasks = [];
  taskChannel.port1.onmessage = function () { tasks.shift()(); };
  function nextTask(fn) {
    tasks.push(fn);
    taskChannel.port2.postMessage(null);
  }

  // The input that execCommand fires is heard by the page as the input of a correction
  // (inputType "insertReplacementText"): the trusted one is held back in the capture phase and
  // the same event, with that type, goes out in its place.
  var retyping = null;  // {seen} while our own edit runs
  standing("window", "input", function (event) {
    if (!retyping || !event.isTrusted) return;
    event.stopImmediatePropagation();
    retyping.seen = true;
  }, true);

  function browserEdit(target, text, inField) {
    var dataTransfer = null;
    if (!inField) {
      dataTransfer = new DataTransfer();
      dataTransfer.setData("text/plain", text);
    }
    retyping = { seen: false };
    var done;
    try {
      done = text === "" ? dom.execCommand(document, "delete")
                         : dom.execCommand(document, "insertText", false, text);
    } finally {
      var seen = retyping.seen;
      retyping = null;
    }
    if (seen) {
      target.dispatchEvent(new InputEvent("input", {
        bubbles: true, composed: true, inputType: "insertReplacementText",
        data: inField ? text : null, dataTransfer: dataTransfer
      }));
    }
    return done;
  }

  // The "beforeinput" of a spelling correction; true when the page cancelled it (it makes the
  // edit itself, or refuses it).
  function announce(target, text, inField, range) {
    var init = {
      bubbles: true, cancelable: true, composed: true, inputType: "insertReplacementText"
    };
    if (inField) {
      init.data = text;
    } else {
      init.data = null;
      init.dataTransfer = new DataTransfer();
      init.dataTransfer.setData("text/plain", text);
      init.targetRanges = [new StaticRange({
        startContainer: range.startContainer, startOffset: range.startOffset,
        endContainer: range.endContainer, endOffset: range.endOffset
      })];
    }
    return !target.dispatchEvent(new InputEvent("beforeinput", init));
  }

  // Resolves with the text of story `id` once it differs from `before` (or when the wait is
  // over); an editor may render its change after a microtask or a task.
  function changed(id, before) {
    return new Promise(function (resolve) {
      var start = Date.now();
      var end = start + EDIT_WAIT_MS;
      var seenChange = false;
      (function look() {
        var now = currentText(id);
        if (now === null) return resolve(null);
        if (now !== before) {
          // One more task: an editor that renders in steps (text, then selection) ends them.
          if (seenChange) return resolve(now);
          seenChange = true;
        } else if (Date.now() >= end) {
          return resolve(now);
        }
        // Most editors render within a task or two: look at once at first, then now and then.
        if (seenChange || Date.now() < start + 50) nextTask(look);
        else setTimeout(look, 4);
      })();
    });
  }

  // A posted request: the host's copy takes the edit as asked for, so the copy known to be the
  // host's becomes that (whatever the page made of the edit, and whether it took it at all);
  // what the page holds then is a change since, like any other, through which the host's next
  // positions are mapped.
  // Corrections that could not be placed since the last "sync": nothing was written for them.
  var unplaced = [];
  var MAX_UNPLACED = 256;

  function notPlaced(args, why) {
    var el = elementById(args.element);
    var label = "an element that left the page";
    if (el) {
      try {
        label = describe(why && why.region ? why.region : el);
      } catch (e) { /* the page broke its names */ }
    }
    if (unplaced.length < MAX_UNPLACED) {
      unplaced.push({ word: String(args.word).slice(0, 256), label: label });
    }
  }

  // An edit that could not be made: `region` the editable element of the word, when known.
  function Refused(message, region) {
    var e = new Error(message);
    e.region = region || null;
    return e;
  }

  ops.replace = function (args) {
    var id = args.element;
    var unknown = known.has(id) ? null : currentText(id);
    // The host's copy is the one known when the edit ends (its rebase may have put the page's
    // copy of the same text in its place).
    function settle() {
      var hostText = known.has(id) ? known.get(id) : unknown;
      if (hostText === null) return;
      known.set(id, hostText.slice(0, toUnits(hostText, args.start)) +
                    sanitize(normalizeBreaks(args.text)) +
                    hostText.slice(toUnits(hostText, Math.max(args.start, args.end))));
    }
    function failed(e) {
      settle();
      notPlaced(args, e);
      throw e;
    }
    var result;
    try {
      result = makeReplacement(args, false);
    } catch (e) {
      failed(e);
    }
    if (result && typeof result.then === "function") {
      return result.then(function (value) { settle(); return value; }, failed);
    }
    settle();
    return result;
  };

  // The element that edits the text of `node` through an edit context of its own, if any.
  function underEditContext(node) {
    if (!dom.editContext) return null;
    for (var el = isElement(node) ? node : dom.parentElement(node); el; el = dom.parentElement(el)) {
      if (isHtmlElement(el) && dom.editContext(el)) return el;
    }
    return null;
  }

  // A correction goes into the element of its word, over that word, or nowhere: it never
  // depends on where the focus was, and an element that cannot take the focus gets the
  // correction through its own value (a field) or its own text (a word inside one text node
  // of an editable element), or not at all.
  function makeReplacement(args, again) {
    var id = args.element;
    var el = elementById(id);
    if (!el) throw Refused("gone");
    var r = anchor(rebase(id, args.start, args.end), args.word);
    var text = sanitize(normalizeBreaks(args.text));
    if (isFieldElement(el)) {
      if (!isField(el) || keepsTextElsewhere(el)) throw Refused("not a text field");
      if (localName(el) === "input") text = text.replace(/\n/g, "");
      if (field(el).readOnly(el) || field(el).disabled(el)) throw Refused("read-only");
      return replaceInField(el, id, r, text);
    }
    if (el !== bodyElement()) throw Refused("not a text");
    var range = domRange(bodyStory(false), r.startUnits, r.endUnits);
    var host = editingHost(range.startContainer);
    var start = range.startContainer;
    var at = isElement(start) ? start : dom.parentElement(start);
    if (!host || !(editable(at) || dom.designMode(document) === "on")) throw Refused("read-only", at);
    if (underEditContext(range.startContainer)) throw Refused("text kept elsewhere", host);
    if (r.now.slice(r.startUnits, r.endUnits) === text) return finishBody();
    // The browser's edit goes where the document's selection is (the focus only makes the keys
    // the user presses next reach the region; another frame may take it meanwhile).
    focusQuietly(host);
    var sel = dom.getSelection(document);
    var same = selects(host, range);
    if (!same) {
      selectionChanged();
      sel.removeAllRanges();
      sel.addRange(range);
    }
    return selectionSeen(same).then(function () {
      // The page changed the text meanwhile: once more from the start, through that change.
      var story = bodyStory(false);
      if (story.text !== r.now && !again) return makeReplacement(args, true);
      if (story.text !== r.now) throw Refused("the page keeps changing the text", host);
      return editBody(id, r, host, domRange(story, r.startUnits, r.endUnits), text);
    });
  }

  // An editable element the browser does not edit at the word (hidden by a style sheet, say):
  // the word is replaced in its own text when it lies in one text node (what a page's script
  // would do, and tell its editor of with an "input"); a word across elements is left as it is.
  function writeText(id, r, host, range, text) {
    var node = range.startContainer;
    if (node !== range.endContainer || !isText(node)) throw Refused("the page refused the edit", host);
    node.replaceData(range.startOffset, range.endOffset - range.startOffset, text);
    host.dispatchEvent(new InputEvent("input", {
      bubbles: true, composed: true, inputType: "insertReplacementText", dataTransfer: plainText(text)
    }));
    return finishBody();
  }

  function plainText(text) {
    var transfer = new DataTransfer();
    transfer.setData("text/plain", text);
    return transfer;
  }

  // The selection of `host`'s tree is `range` (a selection inside a shadow root is seen from
  // the document as one at its host: it is asked of the root).
  function selects(host, range) {
    var sel = selectionFor(host);
    if (!sel || sel.rangeCount !== 1) return false;
    var now = sel.getRangeAt(0);
    try {
      return now.compareBoundaryPoints(Range.START_TO_START, range) === 0 &&
             now.compareBoundaryPoints(Range.END_TO_END, range) === 0;
    } catch (e) {
      return false;  // points in another tree
    }
  }

  function editBody(id, r, host, range, text) {
    var sel = dom.getSelection(document);
    if (!selects(host, range)) {
      sel.removeAllRanges();
      sel.addRange(range);
    }
    pointedAt(host, range);
    if (announce(host, text, false, range)) {
      return changed(id, r.now).then(function (now) {
        if (now === null) throw Refused("gone", host);
        if (now === r.now) throw Refused("the page refused the edit", host);
        return finishBody();
      });
    }
    // The page's listeners of the announcement may have moved the selection: the browser's edit
    // goes only where the word is. A region the browser does not edit there (hidden by a style
    // sheet, it has no selection to edit) gets the word in its own text.
    if (!selects(host, range)) return writeText(id, r, host, range, text);
    if (!browserEdit(host, text, false)) return writeText(id, r, host, range, text);
    released(host);
    return finishBody();
  }

  // A person corrects a word after putting the pointer on it, and editors that keep an undo
  // history of their own close the step before it when the pointer is let go over them (or
  // clicks there): the editing host hears the release and the click a person's selection of
  // the word ends with, at the word, so that each correction is a step of its own there too.
  // They go to the editing host (which has no action of its own on a click), not to the word's
  // element (which may be a link).
  // A person's edit ends with a key let go: editors that count what is typed between the keys
  // (and make a step of it at the next move) hear that release after the correction's input,
  // a release of no particular key.
  function released(host) {
    host.dispatchEvent(new KeyboardEvent("keyup", {
      bubbles: true, cancelable: true, composed: true, view: window, key: "Unidentified"
    }));
  }

  function pointedAt(host, range) {
    var box = range.getBoundingClientRect();
    var init = {
      bubbles: true, cancelable: true, composed: true, view: window, button: 0, detail: 1,
      clientX: box.left + box.width / 2, clientY: box.top + box.height / 2
    };
    host.dispatchEvent(new MouseEvent("mouseup", init));
    host.dispatchEvent(new MouseEvent("click", init));
  }

  // Resolves once the page has heard of the new selection: an editor takes the selection into
  // its model when "selectionchange" arrives (a task later), and a correction made before that
  // would be made where its model still has the caret. `same` when the selection did not change
  // (no event comes).
  var SELECTION_WAIT_MS = 100;
  var selectionHeard = true;  // no change of ours to a selection waits for its event
  standing("document", "selectionchange", function () { selectionHeard = true; }, true);

  // Every change this script makes to a selection goes through here.
  function selectionChanged() { selectionHeard = false; }

  function selectionSeen(same) {
    return new Promise(function (resolve) {
      if (same && selectionHeard) return resolve();
      var done = false;
      function go() {
        if (done) return;
        done = true;
        document.removeEventListener("selectionchange", go, true);
        // After this dispatch: the page's own listeners of the same event run first.
        nextTask(resolve);
      }
      document.addEventListener("selectionchange", go, true);
      setTimeout(go, SELECTION_WAIT_MS);
    });
  }

  // The end of an edit in a body: the story follows the edit (the edit is not a change of the
  // page for the observer), or is read again when the edit did more than change the text of
  // the nodes it reads.
  function finishBody() {
    var records = observer.takeRecords();
    var story = bodyCache;
    if (bodyDirty || !story || story.body !== bodyElement() || !followEdits(story, records)) {
      bodyStory(true);
    }
    return {};
  }

  function replaceInField(el, id, r, text) {
    var f = field(el);
    if (r.now.slice(r.startUnits, r.endUnits) === text) {
      focusQuietly(el);
      if (selectable(el)) f.setSelectionRange(el, r.endUnits, r.endUnits);
      return fieldDone();
    }
    focusQuietly(el);
    if (!focused(el)) return writeValue(el, r, text);
    if (!selectable(el)) {
      // Inputs without a selection (email): the whole value is replaced, still as one edit
      // that the page and its undo history see.
      var whole = r.now.slice(0, r.startUnits) + text + r.now.slice(r.endUnits);
      f.select(el);
      if (!announce(el, whole, true, null) && !(focused(el) && browserEdit(el, whole, true))) {
        writeValue(el, { startUnits: 0, endUnits: r.now.length }, whole);
      }
      return fieldDone();
    }
    // A field carries its own selection, which its page reads when it needs it: the edit
    // follows at once.
    return editField(el, id, r, text);
  }

  function editField(el, id, r, text) {
    field(el).setSelectionRange(el, r.startUnits, r.endUnits);
    if (announce(el, text, true, null)) {
      return changed(id, r.now).then(function (now) {
        if (now === null) throw Refused("gone");
        if (now === r.now) throw Refused("the page refused the edit");
        return fieldDone();
      });
    }
    // The browser's edit goes where the focus is: only while that is still this field.
    if (!(focused(el) && browserEdit(el, text, true))) writeValue(el, r, text);
    return fieldDone();
  }

  // The correction written through the field's own value (a field that cannot take the focus,
  // or whose page refused the browser's edit), heard by the page as a correction.
  function writeValue(el, r, text) {
    var f = field(el);
    if (selectable(el)) {
      f.setRangeText(el, text, r.startUnits, r.endUnits, "end");
    } else {
      var now = fieldValue(el);
      f.setValue(el, now.slice(0, r.startUnits) + text + now.slice(r.endUnits));
    }
    el.dispatchEvent(new InputEvent("input", {
      bubbles: true, composed: true, inputType: "insertReplacementText", data: text
    }));
    return fieldDone();
  }

  function fieldDone() { return {}; }

  ops.fire = function (args) {
    var el = elementById(args.element);
    if (!el) throw new Error("gone");
    var name = args.event.toLowerCase().replace(/^on/, "");
    if (name === "click" && isHtmlElement(el)) {
      dom.click(el);
    } else {
      el.dispatchEvent(new Event(name, { bubbles: true, cancelable: true }));
    }
    return { dispatched: true };
  };

  // Every posted request before it has ended: the corrections of them that could not be
  // placed go with the answer, once.
  ops.sync = function () { return { unplaced: unplaced.splice(0, unplaced.length) }; };

  // ---- frames: which frame an element shows ------------------------------------------------------
  var frameIds = new WeakMap();  // frame element -> {win, id}

  function frameIdOf(el) {
    var win = dom.contentWindow[kindOf(el)](el);
    if (!win) return Promise.resolve(null);
    var cached = frameIds.get(el);
    if (cached && cached.win === win) return Promise.resolve(cached.id);
    var bytes = crypto.getRandomValues(new Uint8Array(16));
    var nonce = Array.prototype.map.call(bytes, function (b) {
      return (b + 256).toString(16).slice(1);
    }).join("");
    var answer = chrome.runtime.sendMessage({ scrivla: "expect", nonce: nonce });
    try {
      win.postMessage({ scrivlaWho: nonce }, "*");
    } catch (e) {
      return Promise.resolve(null);
    }
    return answer.then(function (reply) {
      var id = reply && typeof reply.frameId === "number" ? reply.frameId : null;
      if (id !== null) frameIds.set(el, { win: win, id: id });
      return id;
    }, function () { return null; });
  }

  // A parent asks which frame this is: the worker hears it from here (page scripts cannot
  // speak to the worker), and tells the parent.
  standing("window", "message", function (event) {
    var data = event.data;
    if (event.source !== window.parent || window.parent === window || !data ||
        typeof data.scrivlaWho !== "string" || data.scrivlaWho.length > 64) {
      return;
    }
    chrome.runtime.sendMessage({ scrivla: "claim", nonce: data.scrivlaWho }).catch(function () {});
  });

  // ---- the script pages -------------------------------------------------------------------------
  var PROG_IDS = ["Scrivla.ScrivlaExtension", "Scrivla.ScrivlaExtension.1"];
  var METHODS = ["ShowOptions", "CheckAllLinkedDocuments", "CheckDocumentNode",
                 "CheckAllLinkedDocuments2", "CheckDocumentNode2", "LookupMeaning", "Lookup"];

  function argumentOf(value) {
    if (value === window) return { window: myFrameId };
    if (typeof value === "string") return { string: value.slice(0, 65536) };
    if (typeof value === "number" && Number.isInteger(value)) return { int: value };
    if (typeof value === "boolean") return { int: value ? 1 : 0 };
    throw new TypeError("Type mismatch");
  }

  function makeActiveXObject(hostState) {
    return function ActiveXObject(progId) {
      if (PROG_IDS.indexOf(progId) < 0) throw new Error("Automation server can't create object");
      if (!hostState.ok) throw new Error(hostState.error || "Scrivla is not installed");
      var object = {};
      METHODS.forEach(function (method) {
        object[method] = function () {
          var args = [];
          for (var i = 0; i < arguments.length && i < 4; ++i) args.push(argumentOf(arguments[i]));
          chrome.runtime.sendMessage({ scrivla: "invoke", method: method, args: args })
            .then(function (reply) {
              if (reply && reply.error) alert("Exception raised! " + reply.error);
            }, function (e) { alert("Exception raised! " + e.message); });
          return undefined;
        };
      });
      return object;
    };
  }

  function runPage(message) {
    var program = window.ScrivlaPages && window.ScrivlaPages[message.page];
    if (typeof program !== "function") throw new Error("no page " + message.page);
    var location = String(message.location || "");
    var path = location.replace(/^[a-z]+:\/\/[^\/]*/i, "");
    // The script page's own document: only its location is asked for.
    var ownDocument = { location: { href: location, pathname: path } };
    program({ menuArguments: window }, makeActiveXObject(message.host || {}),
            function (text) { window.alert(text); }, ownDocument);
  }

  // Posted requests, in order. They came together because the user answered at once, so a
  // selection or a scroll that a later one of the batch replaces would hardly be seen: it is
  // skipped (an edit selects what it replaces itself). An edit may wait for the page (its
  // selection heard, its editor's rendering): what comes after it waits too. Resolves to {ok}
  // or {ok: false, error}.
  function runBatch(list) {
    var keep = [];
    for (var i = 0; i < list.length; ++i) {
      var op = list[i].op;
      if (op !== "select" && op !== "empty" && op !== "scroll" && op !== "replace") continue;
      var later = false;
      for (var j = i + 1; j < list.length && !later; ++j) {
        later = op === "scroll" ? list[j].op === "scroll"
              : (op === "select" || op === "empty") && (list[j].op === "select" || list[j].op === "empty");
      }
      if (!later) keep.push(list[i]);
    }
    var errors = [];
    var chain = Promise.resolve();
    keep.forEach(function (item) {
      chain = chain.then(function () { return ops[item.op](item.args); })
        .catch(function (e) { errors.push(item.op + ": " + (e && e.message || e)); });
    });
    return chain.then(function () {
      return errors.length ? { ok: false, error: errors.join("; ").slice(0, 500) } : { ok: true };
    });
  }

  // Every request of the worker runs after the ones before it have ended (an edit that waits
  // for the page holds back what follows, a "sync" too).
  var queue = Promise.resolve();
  function enqueue(run) {
    var done = queue.then(run);
    queue = done.then(function () {}, function () {});
    return done;
  }

  // ---- messages from the worker -------------------------------------------------------------------
  chrome.runtime.onMessage.addListener(function (message, sender, reply) {
    if (sender.id !== chrome.runtime.id || sender.tab) return false;
    standAgain();
    if (message && message.scrivla === "run") {
      if (typeof message.frame === "number") myFrameId = message.frame;
      reply({ ok: true });
      // After the reply: a page may open an alert, which blocks this frame.
      setTimeout(function () {
        try { runPage(message); } catch (e) { alert("Exception raised! " + e.message); }
      }, 0);
      return false;
    }
    if (message && message.scrivla === "batch" && Array.isArray(message.ops)) {
      enqueue(function () { return runBatch(message.ops); }).then(reply);
      return true;
    }
    if (!message || message.scrivla !== "op" || !Object.prototype.hasOwnProperty.call(ops, message.op)) {
      return false;
    }
    enqueue(function () { return ops[message.op](message.args); }).then(
      function (r) { reply({ ok: true, result: r || {} }); },
      function (e) { reply({ ok: false, error: String(e && e.message || e).slice(0, 500) }); });
    return true;
  });

  // ---- announce this frame --------------------------------------------------------------------------
  chrome.runtime.sendMessage({ scrivla: "hello", url: String(location.href).slice(0, 8192) })
    .then(function (reply) {
      if (reply && typeof reply.frameId === "number") {
        myFrameId = reply.frameId;
        myTabId = reply.tab;
      }
    }, function () {});
})();
