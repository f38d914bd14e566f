import "../styles/index.css";
import "../styles/main.css";
import { isInsideShell } from "../api/client";
import { ConsolePage } from "../console/ConsolePage";
import { pageShowStore } from "../console/store/ShowProvider";
import { keepPainted } from "../render/keepPainted";
import { mountRoot } from "./mountRoot";

// The store starts with the page, before the first render: the back end's answers are on
// their way while React draws the splash.
pageShowStore("console")
  .start()
  .catch((error) => console.error("show store start-up failed", error));
mountRoot(<ConsolePage />);
if (isInsideShell()) keepPainted();
