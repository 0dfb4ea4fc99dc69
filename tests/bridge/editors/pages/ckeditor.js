import { ClassicEditor, Essentials, Paragraph, Bold } from "ckeditor5";
import { expose, START } from "./common.js";

const root = document.getElementById("root");
root.innerHTML = "<p>" + START[0] + "<strong>" + START[1] + "</strong>" + START[2] + "</p>";
ClassicEditor.create(root, { licenseKey: "GPL", plugins: [Essentials, Paragraph, Bold], toolbar: [] })
  .then((editor) => {
    window.editor = editor;
    const model = editor.model;
    function walk(until) {
      let text = "";
      let bold = "";
      const rootElement = model.document.getRoot();
      const range = until
        ? model.createRange(model.createPositionAt(rootElement, 0), until)
        : model.createRangeIn(rootElement);
      for (const item of range.getItems()) {
        if (item.is("$textProxy")) {
          text += item.data;
          if (item.hasAttribute("bold")) bold += item.data;
        }
      }
      return { text, bold };
    }
    expose({
      text: () => walk(null).text,
      bold: () => walk(null).bold,
      caret: () => walk(model.document.selection.focus).text.length,
    });
  });
