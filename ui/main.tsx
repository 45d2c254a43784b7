// Entry point: mounts the reader into #root.
import { render } from "preact";

function Placeholder() {
  return <div class="app">Ivrel</div>;
}

const root = document.getElementById("root");
if (root) render(<Placeholder />, root);
