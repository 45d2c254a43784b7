// The in-app questions: what one asks, the queue that shows them one at a
// time, and the answer each promise settles with.

/** One button of a question. */
export interface Choice<A extends string> {
  readonly answer: A;
  readonly label: string;
  /** "primary" draws the button as the default action; "danger" as one that loses something. */
  readonly tone?: "primary" | "danger";
}

/** A question with its buttons, in the order they show. */
export interface Question<A extends string = string> {
  readonly title: string;
  readonly text: string;
  readonly choices: readonly Choice<A>[];
  /** The answer Enter gives; its button has the focus first. */
  readonly confirm: A;
  /** The answer Esc gives. */
  readonly cancel: A;
}

/** Asks `question` and settles with the answer chosen. */
export type Ask = <A extends string>(question: Question<A>) => Promise<A>;

interface Pending {
  readonly question: Question;
  readonly settle: (answer: string) => void;
}

/**
 * The questions waiting for an answer, shown one at a time in the order they
 * were asked. Page thread only.
 */
export class QuestionQueue {
  private readonly pending: Pending[] = [];
  private readonly listeners = new Set<() => void>();

  readonly ask: Ask = <A extends string>(question: Question<A>) =>
    new Promise<A>((resolve) => {
      this.pending.push({ question, settle: (a) => resolve(a as A) });
      if (this.pending.length === 1) this.changed();
    });

  /** The question on show, or null. */
  current(): Question | null {
    return this.pending[0]?.question ?? null;
  }

  /** Answers the question on show; the next one, if any, shows. */
  answer(answer: string): void {
    const first = this.pending.shift();
    if (!first) return;
    first.settle(answer);
    this.changed();
  }

  /** Calls `listener` whenever the question on show changes; answers the unsubscribe. */
  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private changed(): void {
    for (const listener of this.listeners) listener();
  }
}
