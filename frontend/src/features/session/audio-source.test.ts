import { describe, expect, it } from "vitest";
import { QuestionSource } from "@/services/service-enums";
import { effectiveSourceMode } from "./audio-source";

const { QuestionSourceSystemVolume, QuestionSourceMicrophone } = QuestionSource;

describe("effectiveSourceMode", () => {
  it.each([
    [QuestionSourceSystemVolume, true, false, false, QuestionSourceSystemVolume],
    [QuestionSourceSystemVolume, false, false, false, QuestionSourceMicrophone],
    [QuestionSourceSystemVolume, true, true, false, QuestionSourceMicrophone],
    [QuestionSourceSystemVolume, true, true, true, QuestionSourceSystemVolume],
    [QuestionSourceMicrophone, true, false, false, QuestionSourceMicrophone],
  ] as const)("mode %i supported=%s narrow=%s writtenTest=%s → %i", (mode, systemAudioSupported, narrow, isWrittenTest, expected) => {
    expect(effectiveSourceMode(mode, { systemAudioSupported, narrow, isWrittenTest })).toBe(expected);
  });
});
