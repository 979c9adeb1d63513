// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { SyncClientConfig } from "@/services/sync/sync-client";
import { HostSyncConnection, type HostSyncDependencies } from "./host-sync";

function setup(overrides: Partial<HostSyncDependencies> = {}) {
  let config: SyncClientConfig | null = null;
  const sent: Record<string, unknown>[] = [];
  const client = {
    connected: true,
    connect: vi.fn(async () => {
      await config!.getShortToken!();
    }),
    disconnect: vi.fn(),
    permanentDisconnect: vi.fn(),
    send: vi.fn((m: Record<string, unknown>) => sent.push(m)),
  };
  const deps = {
    recordId: "5",
    pendingSnapshot: vi.fn(() => ({ id: "m1", text: "What is a hash map", canAnswer: true })),
    answerNow: vi.fn(() => true),
    isQuestionEnded: vi.fn(() => false),
    onRemoteCommand: vi.fn(),
    onRecordEnded: vi.fn(),
    fetchToken: vi.fn(async () => ({ short_token: "tok" })),
    createClient: (c: SyncClientConfig) => {
      config = c;
      return client;
    },
    log: () => undefined,
    ...overrides,
  };
  const host = new HostSyncConnection(deps);
  return { host, deps, client, sent, config: () => config! };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("HostSyncConnection", () => {
  it("publishes the pending question every second", async () => {
    const { host, sent } = setup();
    host.start();
    await vi.advanceTimersByTimeAsync(3000);
    expect(sent).toHaveLength(3);
    expect(sent[0]).toEqual({ type: "interview_pending", content: { id: "m1", text: "What is a hash map", canAnswer: true } });
    host.stop();
  });

  it.each([
    ["accepted", true, false, "submitted"],
    ["already ended", false, true, "submitted"],
    ["refused", false, false, "unavailable"],
  ])("answer_now %s is acknowledged %s", (_name, accepted, ended, status) => {
    const { host, deps, sent } = setup({ answerNow: vi.fn(() => accepted), isQuestionEnded: vi.fn(() => ended) });
    host.start();
    host.handleMessage({ type: "command", content: { command: "answer_now", action: "submit", payload: { message_id: "m1" } } });
    expect(deps.answerNow).toHaveBeenCalledWith("m1");
    expect(sent).toContainEqual({ type: "answer_now_ack", content: { message_id: "m1", status } });
  });

  it("ignores answer_now with another action or without a text id", () => {
    const { host, deps, sent } = setup();
    host.start();
    host.handleMessage({ type: "command", content: { command: "answer_now", action: "cancel", payload: { message_id: "m1" } } });
    host.handleMessage({ type: "command", content: { command: "answer_now", action: "submit", payload: { message_id: 7 } } });
    expect(deps.answerNow).not.toHaveBeenCalled();
    expect(sent).toEqual([]);
  });

  it("hands screenshot commands to the image flow", () => {
    const { host, deps } = setup();
    host.start();
    const command = { type: "command", content: { command: "screenshot", action: "fullscreen", command_id: "c1" } };
    host.handleMessage(command);
    expect(deps.onRemoteCommand).toHaveBeenCalledWith(command);
  });

  it("the record's end stops the connection for good", () => {
    const { host, deps, client } = setup();
    host.start();
    host.handleMessage({ type: "lifecycle", content: { event: "record_ended", status: 2 } });
    expect(deps.onRecordEnded).toHaveBeenCalled();
    expect(client.permanentDisconnect).toHaveBeenCalled();
  });

  it("reuses the short token for 110 minutes; the first reconnect attempt takes a fresh one", async () => {
    const { host, deps, config } = setup();
    host.start();
    await vi.advanceTimersByTimeAsync(0);
    await config().getShortToken!();
    expect(deps.fetchToken).toHaveBeenCalledTimes(1);
    config().onReconnecting!(1, 1000);
    await config().getShortToken!();
    expect(deps.fetchToken).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(110 * 60 * 1000 + 1);
    await config().getShortToken!();
    expect(deps.fetchToken).toHaveBeenCalledTimes(3);
    host.stop();
  });

  it("a reply without a token fails with the keyed error", async () => {
    const { host, config } = setup({ fetchToken: vi.fn(async () => ({})) });
    host.start();
    await expect(config().getShortToken!()).rejects.toMatchObject({ i18nKey: "error.client.syncTokenFailed" });
    host.stop();
  });
});
