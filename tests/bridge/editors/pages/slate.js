import React, { useMemo } from "react";
import { createRoot } from "react-dom/client";
import { createEditor, Node, Text } from "slate";
import { Slate, Editable, withReact } from "slate-react";
import { withHistory } from "slate-history";
import { expose, START } from "./common.js";

const initial = [{ type: "paragraph", children: [
  { text: START[0] }, { text: START[1], bold: true }, { text: START[2] }] }];
const editor = withHistory(withReact(createEditor()));
window.editor = editor;

function Leaf({ attributes, children, leaf }) {
  return React.createElement("span", attributes, leaf.bold ? React.createElement("strong", null, children) : children);
}

function App() {
  return React.createElement(Slate, { editor, initialValue: initial },
    React.createElement(Editable, { renderLeaf: (p) => React.createElement(Leaf, p) }));
}

createRoot(document.getElementById("root")).render(React.createElement(App));
function texts() { return Array.from(Node.texts(editor)); }
expose({
  text: () => editor.children.map((n) => Node.string(n)).join("\n"),
  bold: () => texts().filter(([t]) => t.bold).map(([t]) => t.text).join(""),
  caret: () => {
    if (!editor.selection) return -1;
    const focus = editor.selection.focus;
    let offset = 0;
    for (const [t, path] of texts()) {
      if (path.join() === focus.path.join()) return offset + focus.offset;
      offset += t.text.length;
    }
    return -1;
  },
});
