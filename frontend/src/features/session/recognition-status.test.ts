import { beforeEach, describe, expect, it } from "vitest";
import { RecognitionStatus, auxiliaryRecognitionToastId as aux, mainRecognitionToastId as main } from "./recognition-status";

let shown: string[];
/** The close callbacks of the notices on show, by id (as the toaster calls them when a notice goes). */
let closers: Map<string, () => void>;
let status: RecognitionStatus;
beforeEach(() => {
  shown = [];
  closers = new Map();
  status = new RecognitionStatus({
    error: (id, text, onClose) => {
      shown.push(`error ${id}: ${text}`);
      closers.set(id, onClose);
    },
    warning: (id, text, onClose) => {
      shown.push(`warning ${id}: ${text}`);
      closers.set(id, onClose);
    },
    dismiss: (id) => {
      shown.push(`dismiss ${id}`);
      closers.get(id)?.();
    },
  });
});
const close = (id: string) => closers.get(id)!();

describe("RecognitionStatus", () => {
  it("one fault of both channels shows once, as the main channel's error, whichever channel tells it first", () => {
    status.mainFailed("provider unavailable");
    status.mainLost();
    status.auxiliaryFailed("provider unavailable");
    expect(shown).toEqual([`error ${main}: provider unavailable`]);

    status.mainReady();
    close(main);
    shown = [];
    status.auxiliaryFailed("provider unavailable");
    status.mainFailed("provider unavailable");
    expect(shown).toEqual([`warning ${aux}: provider unavailable`, `dismiss ${aux}`, `error ${main}: provider unavailable`]);
  });

  it("the main channel's notice on show covers the same fault of the auxiliary channel, also after the main channel reconnected", () => {
    status.mainFailed("provider unavailable");
    status.mainLost();
    status.mainReady();
    status.auxiliaryFailed("provider unavailable");
    expect(shown).toEqual([`error ${main}: provider unavailable`]);
    // Once that notice is gone, the same text on the auxiliary channel is a notice of its own.
    close(main);
    status.auxiliaryFailed("provider unavailable");
    expect(shown).toEqual([`error ${main}: provider unavailable`, `warning ${aux}: provider unavailable`]);
  });

  it("different faults of the two channels show one notice each", () => {
    status.mainFailed("provider unavailable");
    status.auxiliaryFailed("microphone stream closed");
    expect(shown).toEqual([`error ${main}: provider unavailable`, `warning ${aux}: microphone stream closed`]);
  });

  it("a replaced notice's close does not count as the close of the notice that replaced it", () => {
    status.mainFailed("provider unavailable");
    const first = closers.get(main)!;
    status.mainFailed("provider unavailable");
    status.mainReady();
    first();
    status.auxiliaryFailed("provider unavailable");
    expect(shown).toEqual([`error ${main}: provider unavailable`, `error ${main}: provider unavailable`]);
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
