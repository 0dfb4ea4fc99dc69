import { createEditor, $getRoot, $getSelection, $isRangeSelection, $isTextNode, $createParagraphNode, $createTextNode } from "lexical";
import { registerRichText, HeadingNode, QuoteNode } from "@lexical/rich-text";
import { registerHistory, createEmptyHistoryState } from "@lexical/history";
import { expose, START } from "./common.js";

const root = document.getElementById("root");
root.contentEditable = "true";
const editor = createEditor({ nodes: [HeadingNode, QuoteNode], onError: (e) => { throw e; } });
editor.setRootElement(root);
registerRichText(editor);
registerHistory(editor, createEmptyHistoryState(), 300);
editor.update(() => {
  const p = $createParagraphNode();
  p.append($createTextNode(START[0]), $createTextNode(START[1]).toggleFormat("bold"),
           $createTextNode(START[2]));
  $getRoot().append(p);
}, { discrete: true });
window.editor = editor;
function read(fn) {
  let out;
  editor.getEditorState().read(() => { out = fn(); });
  return out;
}
expose({
  text: () => read(() => $getRoot().getTextContent()),
  bold: () => read(() => $getRoot().getAllTextNodes().filter((n) => n.hasFormat("bold"))
    .map((n) => n.getTextContent()).join("")),
  caret: () => read(() => {
    const sel = $getSelection();
    if (!$isRangeSelection(sel)) return -1;
    let offset = 0;
    for (const node of $getRoot().getAllTextNodes()) {
      if (node.getKey() === sel.focus.key) return offset + sel.focus.offset;
      offset += node.getTextContentSize();
    }
    return -1;
  }),
});
