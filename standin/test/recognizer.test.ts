// The recognizer on real speech: espeak-ng audio decoded by pocketsphinx
// against the grammar of the expected sentences.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { Dictionary, normalizeWords, SentenceSet, UnknownWordsError } from "../src/recognizer/grammar.js";
import { defaultMaxScoreGap, defaultModelDir, parseOutput, pathScore, Recognizer, speechFrames, type Recognition } from "../src/recognizer/pocketsphinx.js";
import { defaultSentences } from "../src/recognizer/sentences.js";
import { partialLengths } from "../src/routes/asr.js";
import { silence, speech } from "./helpers.js";

const recognizer = new Recognizer();
let dictionary: Dictionary;

after(() => recognizer.close());
before(() => {
  // The Debian packages pocketsphinx and pocketsphinx-en-us are required, not optional.
  assert.equal(recognizer.unavailableReason(), null);
  dictionary = recognizer.loadDictionary();
});

describe("expected sentences", () => {
  it("normalises texts into dictionary words", () => {
    const cases: [string, string[]][] = [
      ["What is a hash map?", ["what", "is", "a", "hash", "map"]],
      ["  Tell me — about your LAST project. ", ["tell", "me", "about", "your", "last", "project"]],
      ["What’s a copy-on-write page?", ["what's", "a", "copy", "on", "write", "page"]],
      ["'quoted' words", ["quoted", "words"]],
      ["?!", []],
    ];
    for (const [text, words] of cases) assert.deepEqual(normalizeWords(text), words, text);
  });

  it("refuses words the dictionary lacks and drops duplicates", () => {
    assert.throws(
      () => new SentenceSet(["What is Kubernetesx?", "Explain zzyzxq please"], dictionary),
      (error: unknown) => error instanceof UnknownWordsError && error.words.join() === "kubernetesx,zzyzxq",
    );
    const set = new SentenceSet(["What is a hash map?", "what is a HASH map", "", "Tell me a joke"], dictionary);
    assert.deepEqual(set.sentences.map((s) => s.text), ["What is a hash map?", "Tell me a joke"]);
    assert.match(set.jsgf(), /^#JSGF V1\.0;\ngrammar expected;\n<s0> = what is a hash map;\n<s1> = tell me a joke;\npublic <utterance> = \(<s0> \| <s1>\)\+;\n$/);
    assert.ok(set.dictionaryText.split("\n").some((line) => line.startsWith("hash ")));
    assert.ok(!set.dictionaryText.includes("\nzebra "));
  });

  it("splits recognised words into sentences, fewest first", () => {
    const set = new SentenceSet(["what is a hash map", "what is", "a hash map", "tell me a joke"], dictionary);
    const cases: [string, number[] | null][] = [
      ["what is a hash map", [0]],
      ["what is a hash map tell me a joke", [0, 3]],
      ["what is tell me a joke", [1, 3]],
      ["what is a hash", null],
      ["", null],
    ];
    for (const [words, want] of cases) {
      const got = set.split(words ? words.split(" ") : []);
      assert.deepEqual(got?.map((part) => part.sentence) ?? null, want, words);
    }
  });

  it("reads the program's timed output", () => {
    const set = new SentenceSet(["What is a hash map?", "Tell me a joke."], dictionary);
    const output = [
      "what is a hash map tell me a joke",
      "<sil> 0.000 0.100 1.000000",
      "what 0.110 0.300 1.000000",
      "is 0.310 0.400 1.000000",
      "a 0.410 0.450 1.000000",
      "hash 0.460 0.700 1.000000",
      "map(2) 0.710 0.900 1.000000",
      "(NULL) 0.900 0.900 1.000000",
      "<sil> 0.910 1.500 1.000000",
      "tell 1.510 1.700 1.000000",
      "me 1.710 1.800 1.000000",
      "a 1.810 1.850 1.000000",
      "joke 1.860 2.200 1.000000",
      "",
    ].join("\n");
    assert.deepEqual(parseOutput(output, set), [
      { sentence: 0, text: "What is a hash map?", beginMs: 110, endMs: 900 },
      { sentence: 1, text: "Tell me a joke.", beginMs: 1510, endMs: 2200 },
    ]);
    assert.deepEqual(parseOutput("", set), []);
    assert.equal(speechFrames(output), 19 + 9 + 4 + 24 + 19 + 19 + 9 + 4 + 34);
    const log = "INFO: pocketsphinx.c(151): Parsed model-specific feature parameters\nINFO: pocketsphinx.c(1168): what is a hash map (-6423)\n";
    assert.equal(pathScore(log), -6423);
    assert.equal(pathScore("INFO: fsg_search.c(853): 126 frames"), null);
  });

  it("spreads partials over the words of a sentence", () => {
    const cases: [number, number, number[]][] = [
      [5, 2, [2, 3]],
      [6, 2, [2, 4]],
      [1, 2, []],
      [2, 2, [1]],
      [9, 0, []],
      [8, 3, [2, 4, 6]],
    ];
    for (const [words, partials, want] of cases) assert.deepEqual(partialLengths(words, partials), want, `${words}/${partials}`);
  });
});

describe("pocketsphinx on espeak-ng speech", () => {
  const set = () => recognizer.sentenceSet(defaultSentences);
  const texts = (result: Recognition) => result.sentences.map((f) => f.text);
  const padded = async (text: string, voice?: string) => Buffer.concat([silence(300), await speech(text, voice), silence(300)]);

  it("recognises every default question exactly, in several voices", async () => {
    const cases = [
      ...defaultSentences.map((text) => ({ voice: "en-us", text })),
      ...defaultSentences.filter((_, i) => i % 2 === 0).map((text) => ({ voice: "en-us+f3", text })),
      ...defaultSentences.filter((_, i) => i % 2 === 1 || i === 0).map((text) => ({ voice: "en-gb", text })),
    ];
    const results = await Promise.all(cases.map(async ({ voice, text }) => recognizer.recognize(await padded(text, voice), set())));
    results.forEach((result, i) => {
      const { voice, text } = cases[i]!;
      assert.deepEqual(texts(result), [text], `${voice}: ${text} (gap ${result.gap})`);
      assert.equal(result.rejected, false);
      const [found] = result.sentences;
      assert.ok(found!.beginMs >= 0 && found!.endMs > found!.beginMs);
    });
  });

  it("recognises quiet speech", async () => {
    const pcm = Buffer.from(await speech("Tell me about your last project."));
    for (let i = 0; i < pcm.length; i += 2) pcm.writeInt16LE(Math.round(pcm.readInt16LE(i) * 0.05), i);
    assert.deepEqual(texts(await recognizer.recognize(pcm, set())), ["Tell me about your last project."]);
  });

  it("finds nothing in speech that matches no expected sentence", async () => {
    const cases = [
      { text: "The weather is lovely today and I like bananas", voice: "en-us" },
      { text: "Please pass the salt and pepper", voice: "en-us" },
      { text: "My favourite colour is green", voice: "en-gb" },
      // The grammar bends these into questions; the phone-loop check turns them down.
      { text: "I had cereal for breakfast this morning", voice: "en-us+f3" },
      { text: "Where is the nearest train station", voice: "en-us" },
      { text: "What is a linked list", voice: "en-us+f3" },
    ];
    for (const { text, voice } of cases) {
      const result = await recognizer.recognize(await padded(text, voice), set());
      assert.deepEqual(texts(result), [], `${voice}: ${text} (gap ${result.gap})`);
    }
  });

  it("takes the closest question for other speech once the check is off", async () => {
    const pcm = await padded("I had cereal for breakfast this morning", "en-us+f3");
    const checked = await recognizer.recognize(pcm, set());
    assert.equal(checked.rejected, true);
    assert.ok(checked.gap! > defaultMaxScoreGap);
    const unchecked = await recognizer.recognize(pcm, set(), null);
    assert.deepEqual(texts(unchecked), ["Why do you want to work here?"]);
    assert.equal(unchecked.gap, null);
  });

  it("returns two sentences spoken with a short pause, in order", async () => {
    const pcm = Buffer.concat([
      await speech("What is a hash map?"),
      silence(400),
      await speech("Why do you want to work here?"),
    ]);
    const result = await recognizer.recognize(pcm, set());
    assert.deepEqual(texts(result), ["What is a hash map?", "Why do you want to work here?"]);
    assert.ok(result.sentences[0]!.endMs <= result.sentences[1]!.beginMs);
  });

  it("uses the model under the Debian path by default", () => {
    assert.equal(recognizer.modelDir, defaultModelDir);
  });
});
