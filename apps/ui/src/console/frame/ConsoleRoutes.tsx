// The console page's two addresses: "/" (the console) and "/tokens" (the token
// gallery). Any other path is replaced by "/".
import type { ReactNode } from "react";
import { useState } from "react";
import { TokenGallery } from "./TokenGallery";

export function routeFor(path: string): "console" | "tokens" | "redirect" {
  if (path === "/" || path === "/index.html") return "console";
  if (path === "/tokens") return "tokens";
  return "redirect";
}

export function ConsoleRoutes({ console: consoleView }: { console: ReactNode }) {
  const [route] = useState(() => {
    const found = routeFor(window.location.pathname);
    if (found === "redirect") window.history.replaceState(null, "", "/");
    return found === "tokens" ? "tokens" : "console";
  });
  return route === "tokens" ? <TokenGallery /> : consoleView;
}
