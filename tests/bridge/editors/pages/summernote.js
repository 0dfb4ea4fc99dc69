import $ from "jquery";
import "summernote/dist/summernote-lite.js";
import { expose, START, domOffset } from "./common.js";

// An editor with an undo history of its own, kept beside the browser's.
const root = document.getElementById("root");
root.innerHTML = "<p>" + START[0] + "<b>" + START[1] + "</b>" + START[2] + "</p>";
const $root = $(root);
$root.summernote({ toolbar: [["style", ["bold"]]] });
const editable = document.querySelector(".note-editable");
const model = () => {
  const div = document.createElement("div");
  div.innerHTML = $root.summernote("code");
  return div;
};
expose({
  text: () => model().textContent,
  bold: () => Array.from(model().querySelectorAll("b, strong")).map((b) => b.textContent).join(""),
  caret: () => {
    const sel = document.getSelection();
    return sel.rangeCount ? domOffset(editable, sel.focusNode, sel.focusOffset) : -1;
  },
});
