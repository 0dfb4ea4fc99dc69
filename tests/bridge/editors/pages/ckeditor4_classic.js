import { START } from "./common.js";
import { startEditor } from "./ckeditor4.js";

// CKEditor 4's classic editor: its region is the body of a frame whose document the editor
// writes with document.open/write/close.
const root = document.getElementById("root");
root.innerHTML = "<textarea id=\"source\"><p>" + START[0] + "<strong>" + START[1] + "</strong>" +
  START[2] + "</p></textarea>";
startEditor((CKEDITOR) => CKEDITOR.replace("source"));
