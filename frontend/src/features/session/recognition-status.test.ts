import { beforeEach, describe, expect, it } from "vitest";
import { RecognitionStatus, auxiliaryRecognitionToastId as aux, mainRecognitionToastId as main } from "./recognition-status";

let shown: string[];
let status: RecognitionStatus;
beforeEach(() => {
  shown = [];
  status = new RecognitionStatus({
    error: (id, text) => shown.push(`error ${id}: ${text}`),
    warning: (id, text) => shown.push(`warning ${id}: ${text}`),
    dismiss: (id) => shown.push(`dismiss ${id}`),
  });
});

describe("RecognitionStatus", () => {
  it("one fault of both channels shows once, as the main channel's error, whichever channel tells it first", () => {
    status.mainFailed("provider unavailable");
    status.mainLost();
    status.auxiliaryFailed("provider unavailable");
    expect(shown).toEqual([`error ${main}: provider unavailable`]);

    status.mainReady();
    status.auxiliaryReady();
    shown = [];
    status.auxiliaryFailed("provider unavailable");
    status.mainFailed("provider unavailable");
    expect(shown).toEqual([`warning ${aux}: provider unavailable`, `dismiss ${aux}`, `error ${main}: provider unavailable`]);
  });

  it("different faults of the two channels show one notice each", () => {
    status.mainFailed("provider unavailable");
    status.auxiliaryFailed("microphone stream closed");
    expect(shown).toEqual([`error ${main}: provider unavailable`, `warning ${aux}: microphone stream closed`]);
  });

  it("once the main channel recognises again, the same text on the auxiliary channel is a fault of its own", () => {
    status.mainFailed("provider unavailable");
    status.mainReady();
    status.auxiliaryFailed("provider unavailable");
    expect(shown).toEqual([`error ${main}: provider unavailable`, `warning ${aux}: provider unavailable`]);
  });

  it("keeps whether the main channel lost its stream, telling each change once", () => {
    const seen: boolean[] = [];
    status.subscribe((s) => seen.push(s.mainLost));
    expect(status.getSnapshot().mainLost).toBe(false);
    status.mainLost();
    status.mainLost();
    expect(status.getSnapshot().mainLost).toBe(true);
    status.mainReady();
    status.mainReady();
    expect(seen).toEqual([true, false]);
  });
});
