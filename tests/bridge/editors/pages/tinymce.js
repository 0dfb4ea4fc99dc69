import tinymce from "tinymce";
import "tinymce/models/dom";
import "tinymce/themes/silver";
import "tinymce/icons/default";
import { expose, START, domOffset } from "./common.js";

const root = document.getElementById("root");
const area = document.createElement("textarea");
area.id = "source";
area.value = "<p>" + START[0] + "<strong>" + START[1] + "</strong>" + START[2] + "</p>";
root.appendChild(area);
tinymce.init({
  target: area, license_key: "gpl", skin: false, content_css: false, menubar: false,
  toolbar: false, statusbar: false, promotion: false, branding: false,
}).then(([editor]) => {
  window.editor = editor;
  expose({
    text: () => editor.getBody().textContent,
    bold: () => Array.from(editor.getBody().querySelectorAll("strong,b")).map((b) => b.textContent).join(""),
    caret: () => {
      const rng = editor.selection.getRng();
      return domOffset(editor.getBody(), rng.endContainer, rng.endOffset);
    },
    undoLevels: () => editor.undoManager.data.length,
  });
});
