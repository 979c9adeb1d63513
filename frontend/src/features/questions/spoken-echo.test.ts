import { describe, expect, it } from "vitest";
import { spokenCharsPerSecond, spokenEcho, spokenEchoLingerMs, SpokenTextLog, type SpokenEchoVerdict } from "./spoken-echo";

const reading = "**A hash map** stores values by key: it hashes the key to find a bucket.\n\nLookups take constant time on average.";

describe("spokenEcho: a sentence held against the texts read aloud", () => {
  const cases: { heard: string; spoken: string[]; final: boolean; verdict: SpokenEchoVerdict; why: string }[] = [
    { heard: "A hash map stores values by key", spoken: [reading], final: true, verdict: "echo", why: "a sentence of the reading, without its Markdown and punctuation" },
    { heard: "lookups take constant time on average.", spoken: [reading], final: false, verdict: "echo", why: "a partial sentence of the reading, case and marks aside" },
    { heard: "it hashes the key to find a bucket Lookups", spoken: [reading], final: true, verdict: "echo", why: "across the reading's sentences" },
    { heard: "What is a hash map", spoken: [reading], final: true, verdict: "speech", why: "a question the reading does not hold" },
    { heard: "A hash map stores values by key, but why?", spoken: [reading], final: true, verdict: "speech", why: "the reading with words of its own added" },
    { heard: "stores values by key", spoken: ["Tell me more", reading], final: true, verdict: "echo", why: "any text read lately" },
    { heard: "A hash map", spoken: [], final: true, verdict: "speech", why: "nothing read aloud" },
    { heard: "A hash map", spoken: ["", "hi"], final: true, verdict: "speech", why: "only texts too short to hold an echo" },
    { heard: "has", spoken: [reading], final: false, verdict: "undecided", why: "a partial too short to tell, which the reading holds" },
    { heard: "has", spoken: [reading], final: true, verdict: "speech", why: "a final that short is speech, as in the echo test" },
    { heard: "zq", spoken: [reading], final: false, verdict: "speech", why: "a short partial the reading does not hold" },
    { heard: "哈希表按键存值", spoken: ["哈希表按键存值，查找很快。"], final: true, verdict: "echo", why: "Chinese, counted in characters" },
  ];
  for (const c of cases) {
    it(`${c.why}: ${c.verdict}`, () => expect(spokenEcho(c.heard, c.spoken, c.final)).toBe(c.verdict));
  }
});

describe("SpokenTextLog: what the program read aloud lately", () => {
  function clock() {
    let now = 1_000;
    return { now: () => now, advance: (ms: number) => (now += ms) };
  }

  it("keeps a reading while its text may still sound, then for the recogniser's lag", () => {
    const time = clock();
    const log = new SpokenTextLog(time.now);
    log.begin();
    expect(log.texts()).toEqual([]);
    log.append("An answer read out");
    log.append(" in two pieces.");
    const text = "An answer read out in two pieces.";
    // Timed from the last piece, for the whole text.
    time.advance((text.length / spokenCharsPerSecond) * 1000 + spokenEchoLingerMs);
    expect(log.texts()).toEqual([text]);
    time.advance(1);
    expect(log.texts()).toEqual([]);
  });

  it("lets a silenced reading go after the recogniser's lag, and starts each reading afresh", () => {
    const time = clock();
    const log = new SpokenTextLog(time.now);
    log.begin();
    log.append("The first answer, which is long enough to speak for a while.");
    time.advance(2_000);
    log.begin();
    log.append("The second answer.");
    expect(log.texts()).toEqual(["The second answer.", "The first answer, which is long enough to speak for a while."]);
    time.advance(spokenEchoLingerMs + 1);
    expect(log.texts()).toEqual(["The second answer."]);
    log.silence();
    log.append(" Nothing more is read after a silence.");
    expect(log.texts()).toEqual(["The second answer."]);
    time.advance(spokenEchoLingerMs + 1);
    expect(log.texts()).toEqual([]);
  });

  it("writes nothing without a reading", () => {
    const log = new SpokenTextLog(clock().now);
    log.append("stray");
    log.silence();
    expect(log.texts()).toEqual([]);
  });
});
