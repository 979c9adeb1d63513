import { describe, expect, it } from "vitest";
import { effectiveToolStatus, hasToolTrace, isToolTraceVisible, mergeToolTrace, parseToolTrace, type ToolEntry, type ToolTrace } from "./tool-trace";

function mergeAll(payloads: unknown[], start: ToolTrace | null = null): ToolTrace | null {
  return payloads.reduce<ToolTrace | null>((trace, payload) => mergeToolTrace(trace, payload), start);
}

function permutations<T>(items: T[]): T[][] {
  if (items.length <= 1) return [items];
  return items.flatMap((item, i) => permutations([...items.slice(0, i), ...items.slice(i + 1)]).map((rest) => [item, ...rest]));
}

/** What a stream reports about its tools: progress events, rising statuses, growing results, repeated payloads. */
const streamPayloads: unknown[] = [
  { event: { stage: "searching", time: 1, display_key: "tool.searching", tool: "web_search" } },
  { tool: { tool: "web_search", status: "in_progress", results: { sources: [{ url: "https://a.example", title: "A" }] } } },
  { event: { stage: "completed", time: 3, tool: "web_search" } },
  { tool: { tool: "web_search", status: "completed", results: { sources: [{ url: "https://a.example", title: "A" }, { url: "https://b.example", title: "B" }] } } },
  { event: { stage: "calculating", time: 2, display_key: "calculating" } },
  { tool: { tool: "calculator", status: "completed", results: { calculator: { expression: "2+2", result: "4" } } } },
  {
    trace: {
      tools: [
        {
          tool: "code_interpreter",
          status: "in_progress",
          events: [{ stage: "running", time: 4 }],
          results: { code_interpreter: { execution_count: 1, executions: [{ id: "e1", code: "print(1)", status: "running" }] } },
        },
      ],
    },
  },
  { tool: { tool: "code_interpreter", status: "completed", results: { code_interpreter: { execution_count: 1, executions: [{ id: "e1", logs: "1\n", status: "completed" }] } } } },
  { tool: { tool: "image_process", status: "in_progress", results: { image_process: { operations: [{ type: "crop", image_index: 0, bbox: [1, 2, 3, 4] }] } } } },
  { tool: { tool: "image_process", status: "completed", results: { image_process: { image_count: 1, operations: [{ type: "crop", image_index: 0, bbox: [1, 2, 3, 4], result_image_url: "https://img.example/1.png" }] } } } },
  { tool: { tool: "knowledge_recall", status: "completed", results: { knowledge: { items: [{ question: "q", answer: "a" }] } } } },
];

describe("mergeToolTrace", () => {
  it("merging a payload twice equals merging it once", () => {
    const once = mergeAll(streamPayloads);
    for (const payload of streamPayloads) {
      expect(mergeToolTrace(once, payload), JSON.stringify(payload)).toEqual(once);
    }
    expect(mergeAll([...streamPayloads, ...streamPayloads])).toEqual(once);
  });

  it("does not depend on the order in which the payloads arrive", () => {
    const reference = mergeAll(streamPayloads);
    // Every order of a representative subset (one payload per kind), and the whole list reversed and rotated.
    const subset = [streamPayloads[0], streamPayloads[2], streamPayloads[3], streamPayloads[6], streamPayloads[7], streamPayloads[8], streamPayloads[9]];
    const subsetReference = mergeAll(subset);
    for (const order of permutations(subset)) expect(mergeAll(order)).toEqual(subsetReference);
    expect(mergeAll([...streamPayloads].reverse())).toEqual(reference);
    expect(mergeAll([...streamPayloads.slice(5), ...streamPayloads.slice(0, 5)])).toEqual(reference);
  });

  it("keeps the merged results: higher status, events by time, sources and operations once, executions by id", () => {
    const trace = mergeAll(streamPayloads)!;
    const byTool = Object.fromEntries(trace.tools.map((entry) => [entry.tool, entry])) as Record<string, ToolEntry>;
    expect(Object.keys(byTool).sort()).toEqual(["calculator", "code_interpreter", "image_process", "knowledge_recall", "web_search"]);
    expect(byTool.web_search!.status).toBe("completed");
    expect(byTool.web_search!.events.map((e) => e.stage)).toEqual(["searching", "completed"]);
    expect(byTool.web_search!.results!.sources!.map((s) => s.title)).toEqual(["A", "B"]);
    expect(byTool.code_interpreter!.results!.code_interpreter!.executions).toEqual([{ id: "e1", code: "print(1)", logs: "1\n", status: "completed" }]);
    expect(byTool.image_process!.results!.image_process!.operations).toEqual([
      { type: "crop", image_index: 0, bbox: [1, 2, 3, 4], result_image_url: "https://img.example/1.png" },
    ]);
    expect(effectiveToolStatus(byTool.code_interpreter!)).toBe("completed");
  });

  it("a finished execution keeps its status when a late event says it runs", () => {
    const done = mergeAll([{ tool: { tool: "code_interpreter", status: "completed", results: { code_interpreter: { executions: [{ id: "e1", status: "completed", truncated: true }] } } } }]);
    const late = mergeToolTrace(done, { tool: { tool: "code_interpreter", status: "in_progress", results: { code_interpreter: { executions: [{ id: "e1", status: "running" }] } } } });
    expect(late!.tools[0]!.results!.code_interpreter!.executions).toEqual([{ id: "e1", status: "completed", truncated: true }]);
    expect(late!.tools[0]!.status).toBe("completed");
  });

  it("derives the tool of a bare event from its words and its status from its stage", () => {
    const cases: [Record<string, unknown>, string, string][] = [
      [{ stage: "start", time: 1, display_key: "calculating" }, "calculator", "in_progress"],
      [{ stage: "completed", time: 1, display_key: "tool.knowledge.search" }, "knowledge_recall", "completed"],
      [{ stage: "processing", at: 1 }, "image_process", "in_progress"],
      [{ stage: "failed", time: 1 }, "web_search", "failed"],
      [{ stage: "skipped", time: 1, tool: "calculator" }, "calculator", "skipped"],
    ];
    for (const [event, tool, status] of cases) {
      expect(mergeToolTrace(null, { event })!.tools).toMatchObject([{ tool, status, events: [event] }]);
    }
  });

  it("leaves the trace as it is for invalid payloads", () => {
    const trace = mergeAll(streamPayloads.slice(0, 2));
    for (const payload of [null, "x", 5, {}, { tool: { tool: "teleport", status: "completed" } }, { tool: { tool: "calculator", status: "done" } }, { event: { stage: "x" } }, { event: { time: 1 } }, { trace: "x" }]) {
      expect(mergeToolTrace(trace, payload)).toBe(trace);
    }
    expect(mergeToolTrace(null, { trace: { tools: [] } })).toBeNull();
  });

  it("shows a failed web search that found sources and only reported an unfinished step as completed", () => {
    const payloads = [
      { tool: { tool: "web_search", status: "failed", events: [{ stage: "failed", time: 5, message: "搜索未完成" }] } },
      { tool: { tool: "web_search", status: "failed", results: { sources: [{ url: "https://a.example", title: "A" }] } } },
    ];
    for (const order of permutations(payloads)) {
      const trace = mergeAll(order)!;
      expect(trace.tools[0]).toMatchObject({ status: "completed", events: [] });
      expect(mergeAll(payloads, trace)).toEqual(trace);
    }
  });
});

describe("parseToolTrace", () => {
  it("drops unknown tools, repairs statuses and keeps in-progress entries only when they hold something", () => {
    const trace = parseToolTrace({
      tools: [
        { tool: "teleport", status: "completed" },
        { tool: "calculator", status: "weird", results: { calculator: { expression: "1+1", result: 2 } } },
        { tool: "web_search", status: "in_progress" },
        { tool: "knowledge_recall", status: "completed" },
      ],
    });
    expect(trace).toEqual({
      version: 1,
      tools: [
        { tool: "calculator", status: "in_progress", events: [], results: { calculator: { expression: "1+1", result: "2" } } },
        { tool: "knowledge_recall", status: "completed", events: [] },
      ],
    });
    expect(parseToolTrace({ version: 2, tools: [] })).toEqual({ version: 2, tools: [] });
    expect(parseToolTrace({ nothing: true })).toBeNull();
  });
});

describe("display rules", () => {
  const entry = (partial: Partial<ToolEntry> & Pick<ToolEntry, "tool">): ToolEntry => ({ status: "in_progress", events: [], ...partial });

  it("decides the code interpreter's status from its executions, else its stages", () => {
    const cases: [ToolEntry, string][] = [
      [entry({ tool: "code_interpreter", results: { code_interpreter: { executions: [{ id: "1", status: "running" }] } } }), "in_progress"],
      [entry({ tool: "code_interpreter", status: "failed", results: { code_interpreter: { executions: [{ id: "1", status: "running" }] } } }), "failed"],
      [entry({ tool: "code_interpreter", results: { code_interpreter: { executions: [{ id: "1", status: "completed" }, { id: "2", status: "cancelled" }] } } }), "failed"],
      [entry({ tool: "code_interpreter", events: [{ stage: "running", time: 1 }, { stage: "result", time: 2 }] }), "completed"],
      [entry({ tool: "code_interpreter", events: [{ stage: "running", time: 1 }] }), "in_progress"],
      [entry({ tool: "code_interpreter", status: "failed", events: [{ stage: "running", time: 1 }] }), "failed"],
      [entry({ tool: "calculator", status: "skipped" }), "skipped"],
    ];
    for (const [e, status] of cases) expect(effectiveToolStatus(e)).toBe(status);
  });

  it("shows web search only with sources or completed, the code interpreter only when it ran", () => {
    expect(isToolTraceVisible(entry({ tool: "web_search" }))).toBe(false);
    expect(isToolTraceVisible(entry({ tool: "web_search", status: "completed" }))).toBe(true);
    expect(isToolTraceVisible(entry({ tool: "web_search", results: { sources: [{ url: "u" }] } }))).toBe(true);
    expect(isToolTraceVisible(entry({ tool: "code_interpreter", events: [{ stage: "queued", time: 1 }] }))).toBe(false);
    expect(isToolTraceVisible(entry({ tool: "code_interpreter", events: [{ stage: "running", time: 1 }] }))).toBe(true);
    expect(isToolTraceVisible(entry({ tool: "calculator" }))).toBe(true);
    expect(hasToolTrace({ version: 1, tools: [entry({ tool: "web_search" })] })).toBe(false);
    expect(hasToolTrace(null)).toBe(false);
  });
});
