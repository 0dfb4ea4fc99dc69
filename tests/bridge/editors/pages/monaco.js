import * as monaco from "monaco-editor/editor/editor.api";
import { expose, START } from "./common.js";

// A code editor that keeps its text in a model, taking its keys through a hidden text area
// (as in browsers without an edit context), or through an edit context when the page sets
// `window.editContext`.
const root = document.getElementById("root");
root.style.cssText = "width: 600px; height: 200px";
const editor = monaco.editor.create(root, {
  value: START.join("") + "\nIt jumpd over the fense.",
  editContext: window.editContext === true,
});
window.editor = editor;
expose({
  text: () => editor.getValue(),
  bold: () => "",
  caret: () => editor.getModel().getOffsetAt(editor.getPosition()),
});
