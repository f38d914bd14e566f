// Font faces shipped as files beside the pages (the policy's font-src is 'self',
// so no face may be an inline data address). Imported once by the shared chunk.
import "@fontsource-variable/inter/wght.css";
import "@fontsource-variable/jetbrains-mono/wght.css";
import "@fontsource/source-sans-3/400.css";
import "@fontsource/source-sans-3/600.css";
import "@fontsource/source-sans-3/700.css";
import "@fontsource/montserrat/400.css";
import "@fontsource/montserrat/600.css";
import "@fontsource/montserrat/700.css";
import "@fontsource/lato/400.css";
import "@fontsource/lato/700.css";
import "@fontsource/open-sans/400.css";
import "@fontsource/open-sans/600.css";
import "@fontsource/open-sans/700.css";
// Gelasio has Georgia's metrics: scenes that name Georgia (scripture slides, decks) keep
// their line breaks where Georgia is not installed.
import "@fontsource/gelasio/400.css";
import "@fontsource/gelasio/700.css";
