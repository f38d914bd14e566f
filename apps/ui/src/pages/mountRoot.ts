// Every page mounts into its one element "root".
import "../render/fonts";
import { createRoot } from "react-dom/client";
import type { ReactNode } from "react";

export function mountRoot(view: ReactNode): void {
  const element = document.getElementById("root");
  if (!element) throw new Error("root element missing");
  createRoot(element).render(view);
}
