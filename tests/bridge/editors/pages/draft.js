import React from "react";
import { createRoot } from "react-dom/client";
import { Editor, EditorState, ContentState, convertFromRaw, RichUtils } from "draft-js";
import { expose, START } from "./common.js";

const raw = {
  blocks: [{ key: "a", text: START.join(""), type: "unstyled", depth: 0, entityRanges: [],
    inlineStyleRanges: [{ offset: START[0].length, length: START[1].length, style: "BOLD" }] }],
  entityMap: {},
};
let current = EditorState.createWithContent(convertFromRaw(raw));

class App extends React.Component {
  constructor(props) {
    super(props);
    this.state = { editorState: current };
    this.onChange = (editorState) => { current = editorState; this.setState({ editorState }); };
    this.handleKeyCommand = (command, editorState) => {
      const next = RichUtils.handleKeyCommand(editorState, command);
      if (next) { this.onChange(next); return "handled"; }
      return "not-handled";
    };
  }
  render() {
    return React.createElement(Editor, { editorState: this.state.editorState, onChange: this.onChange,
      handleKeyCommand: this.handleKeyCommand });
  }
}

createRoot(document.getElementById("root")).render(React.createElement(App));
expose({
  text: () => current.getCurrentContent().getPlainText("\n"),
  bold: () => current.getCurrentContent().getBlocksAsArray().map((block) => {
    let out = "";
    block.getCharacterList().forEach((c, i) => { if (c.hasStyle("BOLD")) out += block.getText()[i]; });
    return out;
  }).join(""),
  caret: () => current.getSelection().getFocusOffset(),
});
