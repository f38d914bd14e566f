// The stage-look window ("stageLook.html"): the show store of the "stageTheme"
// surface, the whole-page stage-look editor and the tooltip layer.
import "../styles/index.css";
import { StageLookEditor } from "../console/stageLook/StageLookEditor";
import { ShowProvider } from "../console/store/ShowProvider";
import { TooltipLayer } from "../controls/TooltipLayer";
import { mountRoot } from "./mountRoot";

mountRoot(
  <ShowProvider surface="stageTheme">
    <StageLookEditor variant="window" />
    <TooltipLayer />
  </ShowProvider>,
);
