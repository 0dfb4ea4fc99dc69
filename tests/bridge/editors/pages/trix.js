import "trix";
import { expose, START } from "./common.js";

// The editor is a custom element (not a division) that is its own editable region.
const root = document.getElementById("root");
root.innerHTML = "<trix-editor id=\"editor\"></trix-editor>";
const element = document.getElementById("editor");
element.addEventListener("trix-initialize", () => {
  const editor = element.editor;
  editor.loadHTML("<div>" + START[0] + "<strong>" + START[1] + "</strong>" + START[2] + "</div>");
  window.editor = editor;
  const pieces = () => editor.getDocument().getBlocks().flatMap((block) => block.text.getPieces());
  expose({
    text: () => editor.getDocument().toString().replace(/\n$/, ""),
    bold: () => pieces().filter((piece) => piece.getAttribute("bold")).map((piece) => piece.toString()).join(""),
    caret: () => editor.getSelectedRange()[1],
  });
});
