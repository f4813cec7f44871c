import { createRoot } from "react-dom/client";
import { startUp } from "./frame/startUp";
import "./theme.css";

const container = document.getElementById("root");
if (!container) throw new Error("index.html has no #root element");
void startUp(createRoot(container));
