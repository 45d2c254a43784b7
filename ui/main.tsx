// Entry point: chooses the document source once, starts the render worker and
// mounts the reader into #root.
import { render } from "preact";
import "./appearance/app.css";
import "./appearance/extras.css";
import { readPrefs } from "./prefs";
import { ReaderApp } from "./ReaderApp";
import { MarkdownRenderer } from "./render/renderAsync";
import { makeRenderWorker } from "./render/workerFactory";
import { BrowserDocSource } from "./sources/browser";
import { NativeDocSource } from "./sources/native";
import type { DocSource } from "./sources/types";
import { pageStorage } from "./storage";

// The stored mode before the first paint, so the page never shows the other one first.
document.documentElement.setAttribute("data-theme", readPrefs(pageStorage()).theme);

const bridge = window.__IVREL__;
const fs: DocSource = bridge ? new NativeDocSource(bridge) : new BrowserDocSource();
const renderer = new MarkdownRenderer({ makeWorker: makeRenderWorker });
renderer.warm();

const root = document.getElementById("root");
if (root) render(<ReaderApp fs={fs} renderer={renderer} />, root);
