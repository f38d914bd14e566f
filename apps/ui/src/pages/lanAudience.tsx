// The LAN audience page of the LAN server ("/audience"): one self-contained document.
import "../styles/index.css";
import "../styles/audience.css";
import "../styles/lan.css";
import { createRoot } from "react-dom/client";
import { pinFromSearch } from "../lan/lanLinks";
import { LanAudiencePage } from "../lan/LanAudiencePage";

const root = document.getElementById("root");
if (!root) throw new Error("root element missing");
// Read once: the PIN lives in memory only, for the life of the page.
createRoot(root).render(<LanAudiencePage pin={pinFromSearch(window.location.search)} />);
