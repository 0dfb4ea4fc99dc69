import Quill from "quill";
import { expose, START } from "./common.js";

const root = document.getElementById("root");
root.innerHTML = "<p>" + START[0] + "<strong>" + START[1] + "</strong>" + START[2] + "</p>";
// Quill makes one undo step of every change made within its history delay (1 s by default),
// whoever makes it, a person's own spelling corrections too: the scripted user of this page
// answers more slowly than that.
const quill = new Quill(root, {});
window.quill = quill;
expose({
  text: () => quill.getText().replace(/\n$/, ""),
  bold: () => quill.getContents().ops.filter((op) => op.attributes && op.attributes.bold)
    .map((op) => op.insert).join(""),
  caret: () => {
    const range = quill.getSelection();
    return range ? range.index + range.length : -1;
  },
});
