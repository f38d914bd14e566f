import "../styles/index.css";
import "../styles/audience.css";
import { mountRoot } from "./mountRoot";

mountRoot(<div className="min-h-screen bg-stage" />);
