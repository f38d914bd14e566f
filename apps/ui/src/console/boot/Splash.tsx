// The full-window splash of the console page: drawn over the console (which is
// mounted beneath it from the start), lifted once the back end is ready, replaced
// by the error screen when start-up failed.
import { useEffect, useRef, useState } from "react";
import type { CSSProperties, RefObject } from "react";
import { isInsideShell } from "../../api/client";
import { bootStatus as askBootStatus } from "../../api/commands";
import { ownWindow } from "../../bridge/shellBridge";
import { bootStatus, readOr } from "../store/checks";
import { waitForBackendReady, waitForBootComplete } from "../store/bootWait";
import type { BootContextValue } from "./BootProvider";
import { BootErrorScreen } from "./BootErrorScreen";
import grainUrl from "./grain-160.png";
import { LoaderBar } from "./loaderBar";
import { isSkipKey } from "./splashRules";
import type { SplashView } from "./splashSequence";
import { SplashSequence } from "./splashSequence";
import { useBoot } from "./useBoot";
import { VeltoMark } from "./VeltoMark";

const REDUCED_QUERY = "(prefers-reduced-motion: reduce)";
const LETTERS = ["V", "e", "l", "t", "o"];

function prefersReducedMotion(): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia(REDUCED_QUERY).matches;
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));
const nextFrame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));

const FILL: CSSProperties = { position: "absolute", inset: 0, pointerEvents: "none" };

function createSplashParts(
  bootRef: RefObject<BootContextValue>,
  rootRef: RefObject<HTMLDivElement | null>,
  onView: (view: SplashView) => void,
) {
  const loader = new LoaderBar(() => bootRef.current.shortSplash || prefersReducedMotion());
  const sequence = new SplashSequence({
    now: () => performance.now(),
    sleep,
    nextFrame,
    ownWindow: ownWindow(),
    quickStatus: async () => readOr(await askBootStatus(), bootStatus),
    bootComplete: () => waitForBootComplete(bootRef.current.consoleMountedPromise),
    backendReady: waitForBackendReady,
    reducedMotion: prefersReducedMotion,
    loader: (mode) => loader.setMode(mode),
    startLoader: (mountAt) => loader.start(mountAt),
    finishAnimations: () => {
      for (const animation of rootRef.current?.getAnimations?.({ subtree: true }) ?? []) {
        const end = animation.effect?.getComputedTiming().endTime;
        if (typeof end === "number" && Number.isFinite(end)) animation.finish();
      }
    },
    focus: () => rootRef.current?.focus({ preventScroll: true }),
    setPhase: (phase) => bootRef.current.setPhase(phase),
    setServiceInProgress: (value) => bootRef.current.setServiceInProgress(value),
    shortSplash: () => bootRef.current.shortSplash,
    setBootError: (message) => bootRef.current.setBootError(message),
    announceReady: () => bootRef.current.announceReady(),
    onView,
  });
  return { loader, sequence };
}

export function Splash() {
  const boot = useBoot();
  const rootRef = useRef<HTMLDivElement>(null);
  const bootRef = useRef(boot);
  useEffect(() => {
    bootRef.current = boot;
  });
  const [view, setView] = useState<SplashView>({
    live: false,
    fast: false,
    slowNotice: false,
    exitBegun: false,
  });
  const [reduced] = useState(prefersReducedMotion);
  const fillRef = useRef<HTMLDivElement>(null);
  const partsRef = useRef<ReturnType<typeof createSplashParts> | null>(null);

  useEffect(() => {
    if (!isInsideShell()) return;
    const parts = createSplashParts(bootRef, rootRef, setView);
    partsRef.current = parts;
    parts.loader.attach(fillRef.current);
    parts.sequence.start();
    return () => parts.loader.stop();
  }, []);

  const listening = boot.phase !== "done" && boot.phase !== "error";
  useEffect(() => {
    if (!listening) return;
    const onKey = (event: KeyboardEvent) => {
      if (!isSkipKey(event.key)) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      partsRef.current?.sequence.skip();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [listening]);

  if (boot.phase === "done") return null;
  if (boot.phase === "error" && boot.bootError !== null)
    return <BootErrorScreen message={boot.bootError} />;

  const reducedForm = boot.shortSplash || reduced;
  const classes = [
    "vt-splash",
    view.live ? "vt-splash-live" : "",
    boot.phase === "ready" || boot.phase === "exiting" ? "is-ready" : "",
    boot.phase === "exiting" ? "is-exiting" : "",
    view.fast || boot.shortSplash ? "is-fast" : "",
    reducedForm ? "is-reduced" : "",
  ].filter(Boolean);

  return (
    <div
      ref={rootRef}
      className={classes.join(" ")}
      tabIndex={-1}
      aria-busy="true"
      aria-label="Velto is starting"
      onPointerDown={(event) => {
        event.preventDefault();
        partsRef.current?.sequence.skip();
      }}
      style={{
        position: "fixed",
        inset: 0,
        zIndex: 1000,
        background: "#000",
        display: "flex",
        alignItems: "center",
        justifyContent: "center",
        overflow: "hidden",
        outline: "none",
      }}
    >
      <div className="vt-backdrop" style={{ ...FILL, background: "var(--color-splash-bg)" }}>
        <div
          className="vt-beam"
          style={{
            position: "absolute",
            top: 0,
            left: "calc(50% - 600px)",
            width: 1200,
            height: "78%",
            clipPath: "polygon(41% 0, 59% 0, 100% 100%, 0 100%)",
            background:
              "radial-gradient(ellipse at 50% 0%, rgb(251 191 36 / 0.09), rgb(251 191 36 / 0.025) 55%, transparent)",
          }}
        />
        <div
          className="vt-glow"
          style={{
            position: "absolute",
            width: "min(900px, 120vw)",
            height: "min(900px, 120vw)",
            left: "calc(50% - min(450px, 60vw))",
            top: "calc(42% - min(450px, 60vw))",
            borderRadius: "50%",
            background:
              "radial-gradient(circle closest-side, rgb(245 158 11 / 0.22), rgb(245 158 11 / 0.08) 40%, rgb(249 115 22 / 0.02) 70%, transparent)",
          }}
        />
        <div
          style={{
            ...FILL,
            backgroundImage: `url(${grainUrl})`,
            backgroundSize: "160px 160px",
            opacity: 0.05,
            mixBlendMode: "screen",
          }}
        />
        <div
          style={{
            ...FILL,
            background: "radial-gradient(ellipse at 50% 45%, transparent 60%, rgb(0 0 0 / 0.5))",
          }}
        />
      </div>
      <div
        className="vt-stack"
        style={{
          position: "relative",
          top: "-3vh",
          display: "flex",
          flexDirection: "column",
          alignItems: "center",
          pointerEvents: "none",
        }}
      >
        <div
          className="vt-logo-wrap"
          style={{ width: "clamp(128px, 20vh, 224px)", height: "clamp(128px, 20vh, 224px)" }}
        >
          <VeltoMark size="100%" animated />
        </div>
        <div
          aria-hidden="true"
          className="mt-6 flex font-bold tracking-tight text-fg"
          style={{ fontSize: "clamp(40px, 5.2vh, 60px)", lineHeight: 1.1 }}
        >
          {LETTERS.map((letter, index) => (
            <span
              key={index}
              className="vt-letter"
              style={{ display: "inline-block", ["--i" as string]: index }}
            >
              {letter}
            </span>
          ))}
        </div>
        <p className="vt-tagline mt-2" style={{ fontSize: 15, color: "var(--color-splash-muted)" }}>
          Every word, on cue.
        </p>
        <div
          className="vt-loader-track mt-8"
          role="progressbar"
          aria-label="Loading Velto"
          aria-valuemin={0}
          aria-valuemax={100}
          style={{
            width: 176,
            height: 2,
            borderRadius: 9999,
            overflow: "hidden",
            // The track's hairline as an inset shadow: an outline would be drawn over the fill.
            outline: "none",
            boxShadow: "inset 0 0 0 1px #1c1917",
          }}
        >
          <div
            ref={fillRef}
            className="vt-fill"
            style={{
              height: "100%",
              background: "linear-gradient(90deg, #f97316, #f59e0b 60%, #fbbf24)",
            }}
          />
        </div>
        <p
          className="mt-4"
          aria-live="polite"
          style={{
            fontSize: 12,
            color: "var(--color-splash-muted)",
            visibility: view.slowNotice && !view.exitBegun ? "visible" : "hidden",
          }}
        >
          Opening your library
        </p>
      </div>
    </div>
  );
}
