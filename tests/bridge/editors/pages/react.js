// A controlled text area and input: React's state is the model.
import React, { useState } from "react";
import { createRoot } from "react-dom/client";
import { expose } from "./common.js";

const state = { area: "A qiuck borwn fox", line: "jumps over the lazzy dog." };

function Fields() {
  const [area, setArea] = useState(state.area);
  const [line, setLine] = useState(state.line);
  state.area = area;
  state.line = line;
  return React.createElement("div", null,
    React.createElement("textarea", { id: "area", value: area,
      onChange: (e) => { state.area = e.target.value; setArea(e.target.value); } }),
    React.createElement("input", { id: "line", value: line,
      onChange: (e) => { state.line = e.target.value; setLine(e.target.value); } }));
}

createRoot(document.getElementById("root")).render(React.createElement(Fields));
expose({
  text: () => state.area + "|" + state.line,
  bold: () => "",
  caret: () => {
    const el = document.activeElement;
    if (el && el.id === "line") return state.area.length + 1 + el.selectionStart;
    if (el && el.id === "area") return el.selectionStart;
    return -1;
  },
});
