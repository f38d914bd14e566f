import "../styles/index.css";
import "../styles/main.css";
import { mountRoot } from "./mountRoot";
import { ConsolePlaceholder } from "./ConsolePlaceholder";

mountRoot(<ConsolePlaceholder />);
