import { START } from "./common.js";
import { startEditor } from "./ckeditor4.js";

// CKEditor 4 on an editable division of the page (its inline editor).
const root = document.getElementById("root");
root.setAttribute("contenteditable", "true");
root.innerHTML = "<p>" + START[0] + "<strong>" + START[1] + "</strong>" + START[2] + "</p>";
startEditor((CKEDITOR) => CKEDITOR.inline(root));
