import { expose, domOffset } from "./common.js";

// CKEditor 4 loads its parts (language, skin, plugins) from the folder its script came from,
// which the test serves at /ckeditor4/.
export function startEditor(create) {
  window.CKEDITOR_BASEPATH = "/ckeditor4/";
  const script = document.createElement("script");
  script.src = "/ckeditor4/ckeditor.js";
  script.onload = () => {
    const CKEDITOR = window.CKEDITOR;
    // Its parts are asked for by their plain names (the test serves no query strings).
    CKEDITOR.timestamp = "";
    CKEDITOR.config.customConfig = "";
    CKEDITOR.config.stylesSet = false;
    CKEDITOR.config.versionCheck = false;
    CKEDITOR.config.language = "en";
    const editor = create(CKEDITOR);
    window.editor = editor;
    editor.on("instanceReady", () => {
      const model = () => {
        const div = document.createElement("div");
        div.innerHTML = editor.getData();
        return div;
      };
      expose({
        text: () => model().textContent.replace(/\n$/, ""),
        bold: () => Array.from(model().querySelectorAll("strong, b")).map((b) => b.textContent).join(""),
        caret: () => {
          const range = editor.getSelection().getRanges()[0];
          return range ? domOffset(editor.editable().$, range.endContainer.$, range.endOffset) : -1;
        },
      });
    });
  };
  document.head.appendChild(script);
}
