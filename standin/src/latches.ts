// Named latches a scripted stream can wait on ({"waitFor": name}) with its
// connection open, until a test releases the name through the control API.
// A test can so make a stream break off, end or go on at the moment the page
// has shown what came before, instead of after a delay that a busy machine
// may outrun. A released name stays open until the next reset.

export class Latches {
  private readonly released = new Set<string>();
  private readonly waiting = new Map<string, (() => void)[]>();

  /** Resolves once `name` is released (at once when it already was). */
  wait(name: string): Promise<void> {
    if (this.released.has(name)) return Promise.resolve();
    return new Promise((resolve) => {
      const list = this.waiting.get(name) ?? [];
      list.push(resolve);
      this.waiting.set(name, list);
    });
  }

  /** Opens `name`: the streams waiting on it go on; returns how many there were. */
  release(name: string): number {
    this.released.add(name);
    const list = this.waiting.get(name) ?? [];
    this.waiting.delete(name);
    for (const go of list) go();
    return list.length;
  }

  /** How many streams wait on each name. */
  pending(): Record<string, number> {
    return Object.fromEntries([...this.waiting].map(([name, list]) => [name, list.length]));
  }

  /** Forgets the released names and lets every waiting stream go on. */
  reset(): void {
    const all = [...this.waiting.values()].flat();
    this.waiting.clear();
    this.released.clear();
    for (const go of all) go();
  }
}
