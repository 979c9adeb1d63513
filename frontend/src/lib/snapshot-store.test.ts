import { describe, expect, it, vi } from "vitest";
import { SnapshotStore } from "./snapshot-store";

describe("SnapshotStore", () => {
  it("tells each listener the new value once, and nobody when the value is the same", () => {
    const store = new SnapshotStore({ count: 0 });
    const seen = vi.fn();
    store.subscribe(seen);
    const first = store.getSnapshot();
    store.set(first);
    expect(seen).not.toHaveBeenCalled();
    store.update((s) => ({ count: s.count + 1 }));
    expect(seen).toHaveBeenCalledTimes(1);
    expect(seen).toHaveBeenLastCalledWith({ count: 1 });
    expect(store.getSnapshot()).toEqual({ count: 1 });
  });

  it("lets a listener unsubscribe itself and another while being told", () => {
    const store = new SnapshotStore(0);
    const calls: string[] = [];
    let offB: () => void = () => {};
    const offA = store.subscribe(() => {
      calls.push("a");
      offA();
      offB();
    });
    offB = store.subscribe(() => calls.push("b"));
    store.set(1);
    store.set(2);
    // b was removed during the first round but that round had already started with it.
    expect(calls).toEqual(["a", "b"]);
  });
});
