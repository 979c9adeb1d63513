// The recognizer on real speech: espeak-ng audio decoded by pocketsphinx
// against the grammar of the expected sentences.
import assert from "node:assert/strict";
import { before, describe, it } from "node:test";
import { Dictionary, normalizeWords, SentenceSet, UnknownWordsError } from "../src/recognizer/grammar.js";
import { defaultModelDir, parseOutput, Recognizer } from "../src/recognizer/pocketsphinx.js";
import { defaultSentences } from "../src/recognizer/sentences.js";
import { partialLengths } from "../src/routes/asr.js";
import { silence, speech } from "./helpers.js";

const recognizer = new Recognizer();
let dictionary: Dictionary;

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

  it("recognises every default question exactly", async () => {
    const results = await Promise.all(
      defaultSentences.map(async (sentence) =>
        recognizer.recognize(Buffer.concat([silence(300), await speech(sentence), silence(300)]), set()),
      ),
    );
    results.forEach((found, i) => {
      assert.deepEqual(found.map((f) => f.text), [defaultSentences[i]]);
      assert.ok(found[0]!.beginMs >= 0 && found[0]!.endMs > found[0]!.beginMs);
    });
  });

  it("recognises other voices and quiet speech", async () => {
    const cases: { text: string; voice: string; gain: number }[] = [
      { text: "How does garbage collection work?", voice: "en-gb", gain: 1 },
      { text: "What is a binary search tree?", voice: "en-us+f3", gain: 1 },
      { text: "Tell me about your last project.", voice: "en-us", gain: 0.05 },
    ];
    for (const { text, voice, gain } of cases) {
      const pcm = Buffer.from(await speech(text, voice));
      for (let i = 0; i < pcm.length; i += 2) pcm.writeInt16LE(Math.round(pcm.readInt16LE(i) * gain), i);
      const found = await recognizer.recognize(pcm, set());
      assert.deepEqual(found.map((f) => f.text), [text], `${voice} ×${gain}`);
    }
  });

  it("finds nothing in speech that matches no expected sentence", async () => {
    for (const text of [
      "The weather is lovely today and I like bananas",
      "Please pass the salt and pepper",
      "My favourite colour is green",
    ]) {
      assert.deepEqual(await recognizer.recognize(await speech(text), set()), [], text);
    }
  });

  it("returns two sentences spoken with a short pause, in order", async () => {
    const pcm = Buffer.concat([
      await speech("What is a hash map?"),
      silence(400),
      await speech("Why do you want to work here?"),
    ]);
    const found = await recognizer.recognize(pcm, set());
    assert.deepEqual(found.map((f) => f.text), ["What is a hash map?", "Why do you want to work here?"]);
    assert.ok(found[0]!.endMs <= found[1]!.beginMs);
  });

  it("uses the model under the Debian path by default", () => {
    assert.equal(recognizer.modelDir, defaultModelDir);
  });
});
