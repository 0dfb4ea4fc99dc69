import ace from "ace-builds/src-noconflict/ace";
import { expose, START } from "./common.js";

// A code editor that keeps its text in a model: what the page shows is not editable, and the
// text area that takes the keys holds only what is near the caret.
const root = document.getElementById("root");
root.style.cssText = "width: 600px; height: 200px";
const editor = ace.edit(root, { value: START.join("") + "\nIt jumpd over the fense." });
window.editor = editor;
expose({
  text: () => editor.getValue(),
  bold: () => "",
  caret: () => editor.session.getDocument().positionToIndex(editor.getCursorPosition()),
});
