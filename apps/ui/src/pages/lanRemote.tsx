// The remote-control page of the LAN server ("/"): one self-contained document.
import "../styles/index.css";
import "../styles/lan.css";
import { createRoot } from "react-dom/client";
import { pinFromSearch } from "../lan/lanLinks";
import { RemotePage } from "../lan/RemotePage";

const root = document.getElementById("root");
if (!root) throw new Error("root element missing");
// Read once: the PIN lives in memory only, for the life of the page.
createRoot(root).render(<RemotePage pin={pinFromSearch(window.location.search)} />);
