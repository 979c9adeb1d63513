import { afterEach, describe, expect, it, vi } from "vitest";
import { FakeContext } from "./testing/browser-fakes";
import { SpareAudioContexts, type PreparedAudioContext } from "./spare-audio-context";

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

function spares(load: () => Promise<void> = () => Promise.resolve()) {
  const made: FakeContext[] = [];
  const kept = new SpareAudioContexts(() => {
    const context = new FakeContext({ sampleRate: 16000 });
    context.state = "suspended";
    made.push(context);
    const loaded = load();
    loaded.catch(() => {});
    return { context: context as unknown as AudioContext, loaded };
  });
  return { kept, made };
}

const prepared = (context: FakeContext): PreparedAudioContext => ({ context: context as unknown as AudioContext, loaded: Promise.resolve() });

afterEach(() => vi.restoreAllMocks());

describe("SpareAudioContexts", () => {
  it("warm runs one context once and suspends it; take hands it out once, loaded after its suspension", async () => {
    const { kept, made } = spares();
    kept.warm();
    kept.warm();
    expect(made).toHaveLength(1);
    await settle();
    const context = made[0]!;
    expect(context.resume).toHaveBeenCalledTimes(1);
    expect(context.suspend).toHaveBeenCalledTimes(1);
    const spare = kept.take()!;
    expect(spare.context).toBe(context);
    await spare.loaded;
    expect(context.state).toBe("suspended");
    expect(kept.take()).toBeNull();
  });

  it("a context taken before its first run ends is not suspended under the capture", async () => {
    const { kept, made } = spares();
    kept.warm();
    const spare = kept.take()!;
    await settle();
    expect(spare.context).toBe(made[0]);
    expect(made[0]!.suspend).not.toHaveBeenCalled();
  });

  it("keep holds one suspended context while warmed and closes the rest; release closes it and every later one", async () => {
    const { kept } = spares();
    // Never warmed (a browser): nothing is kept.
    const unwanted = new FakeContext();
    await kept.keep(prepared(unwanted));
    expect(unwanted.close).toHaveBeenCalledTimes(1);

    kept.warm();
    kept.take();
    const first = new FakeContext();
    const second = new FakeContext();
    await kept.keep(prepared(first));
    await kept.keep(prepared(second));
    expect([first.state, second.state]).toEqual(["suspended", "closed"]);
    expect(first.close).not.toHaveBeenCalled();

    kept.release();
    await settle();
    expect(first.close).toHaveBeenCalledTimes(1);
    const late = new FakeContext();
    await kept.keep(prepared(late));
    expect(late.close).toHaveBeenCalledTimes(1);
    expect(kept.take()).toBeNull();
  });

  it("a context whose worklet module failed, or that cannot be suspended, is closed instead of kept", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const failing = spares(() => Promise.reject(new Error("module failed")));
    failing.kept.warm();
    await settle();
    await settle();
    expect(failing.made[0]!.close).toHaveBeenCalledTimes(1);
    expect(failing.kept.take()).toBeNull();

    const { kept } = spares();
    kept.warm();
    kept.take();
    const stubborn = new FakeContext();
    stubborn.suspend.mockImplementation(() => Promise.reject(new Error("no")));
    await kept.keep(prepared(stubborn));
    expect(stubborn.close).toHaveBeenCalledTimes(1);
    expect(kept.take()).toBeNull();
  });
});
