import { EditorState } from "@codemirror/state";
import { EditorView, keymap } from "@codemirror/view";
import { history, historyKeymap, defaultKeymap } from "@codemirror/commands";
import { expose, START } from "./common.js";

const view = new EditorView({
  parent: document.getElementById("root"),
  state: EditorState.create({
    doc: START.join(""),
    extensions: [history(), keymap.of([...historyKeymap, ...defaultKeymap])],
  }),
});
window.view = view;
expose({
  text: () => view.state.doc.toString(),
  bold: () => "",
  caret: () => view.state.selection.main.head,
});
