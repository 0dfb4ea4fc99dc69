// What every editor page gives the test: `window.probe` reads the editor's own model (never
// the DOM, unless the editor keeps no other model): its plain text, the text of its bold runs,
// and the caret as an offset into that text. `window.ready` is true once the editor runs.
export function expose(probe) {
  window.probe = probe;
  window.ready = true;
}

// The page's starting text: three misspellings, the second in bold.
export const START = ["A qiuck ", "borwn", " fox jumps over the lazzy dog."];

// Offset of a (node, offset) point in the text of `root`'s text nodes.
export function domOffset(root, node, offset) {
  const range = document.createRange();
  range.selectNodeContents(root);
  range.setEnd(node, offset);
  return range.toString().length;
}
