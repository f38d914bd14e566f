// Keeps one failing panel from taking the console down: its content, or an alert
// naming the panel with "Try again".
import { Component } from "react";
import type { ErrorInfo, ReactNode } from "react";

export interface PanelErrorBoundaryProps {
  label: string;
  children?: ReactNode;
}

interface State {
  error: Error | null;
}

export class PanelErrorBoundary extends Component<PanelErrorBoundaryProps, State> {
  state: State = { error: null };

  static getDerivedStateFromError(error: unknown): State {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error(`[${this.props.label}] panel error`, error, info.componentStack);
  }

  render() {
    const { error } = this.state;
    if (!error) return this.props.children;
    return (
      <div
        role="alert"
        className="flex min-h-32 flex-col items-center justify-center gap-2 border-t border-line bg-surface-2 p-4 text-center"
      >
        <p className="text-label font-medium text-fg">{this.props.label} failed to render</p>
        <p className="max-w-[28rem] text-micro text-fg-3">{error.message}</p>
        <button
          type="button"
          onClick={() => this.setState({ error: null })}
          className="mt-1 min-h-hit-min rounded-control border border-line-strong bg-surface-3 px-4 text-label text-fg hover:border-live/60 focus-visible:outline-2 focus-visible:outline-focus"
        >
          Try again
        </button>
      </div>
    );
  }
}
