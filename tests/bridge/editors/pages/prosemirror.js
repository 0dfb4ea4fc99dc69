import { EditorState } from "prosemirror-state";
import { EditorView } from "prosemirror-view";
import { DOMParser } from "prosemirror-model";
import { schema } from "prosemirror-schema-basic";
import { history, undo, redo } from "prosemirror-history";
import { keymap } from "prosemirror-keymap";
import { expose, START } from "./common.js";

const source = document.createElement("div");
source.innerHTML = "<p>" + START[0] + "<strong>" + START[1] + "</strong>" + START[2] + "</p>";
const view = new EditorView(document.getElementById("root"), {
  state: EditorState.create({
    doc: DOMParser.fromSchema(schema).parse(source),
    plugins: [history(), keymap({ "Mod-z": undo, "Mod-y": redo, "Mod-Shift-z": redo })],
  }),
});
window.view = view;
expose({
  text: () => view.state.doc.textContent,
  bold: () => {
    let out = "";
    view.state.doc.descendants((node) => {
      if (node.isText && node.marks.some((m) => m.type.name === "strong")) out += node.text;
    });
    return out;
  },
  caret: () => view.state.doc.textBetween(0, view.state.selection.head).length,
});
