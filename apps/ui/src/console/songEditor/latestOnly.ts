// Debounced requests of which only the newest answer is taken: a request made
// while an older one is on its way makes the older one's answer worthless, so a
// slow answer to old text never replaces the preview of newer text.

export interface LatestOnly<Q> {
  /** Asks for `query` after the pause; a newer ask within the pause replaces it. */
  ask: (query: Q) => void;
  /** Drops the pending ask and every answer still on its way. */
  cancel: () => void;
}

export function latestOnly<Q, A>(options: {
  delayMs: number;
  run: (query: Q) => Promise<A>;
  onAnswer: (answer: A, query: Q) => void;
  onFailure: (error: unknown, query: Q) => void;
  setTimer?: (fn: () => void, ms: number) => unknown;
  clearTimer?: (handle: unknown) => void;
}): LatestOnly<Q> {
  const setTimer = options.setTimer ?? ((fn, ms) => setTimeout(fn, ms));
  const clearTimer =
    options.clearTimer ?? ((handle) => clearTimeout(handle as ReturnType<typeof setTimeout>));
  let serial = 0;
  let timer: unknown = null;
  const cancelTimer = () => {
    if (timer !== null) clearTimer(timer);
    timer = null;
  };
  return {
    ask(query) {
      serial += 1;
      const mine = serial;
      cancelTimer();
      timer = setTimer(() => {
        timer = null;
        options.run(query).then(
          (answer) => {
            if (mine === serial) options.onAnswer(answer, query);
          },
          (error: unknown) => {
            if (mine === serial) options.onFailure(error, query);
          },
        );
      }, options.delayMs);
    },
    cancel() {
      serial += 1;
      cancelTimer();
    },
  };
}
