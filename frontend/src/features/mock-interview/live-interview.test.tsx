import { screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { authTokenKey, resetAuthTokenStoreForTests } from "@/services/auth-token-store";
import { FakeSocket, installFakeSockets } from "@/services/speech/testing/fake-socket";
import { renderRoutes } from "@/test/app-providers";
import { installFakeService, type FakeService } from "@/test/fake-service";

const TOKEN = `bw_${"L".repeat(43)}`;
let service: FakeService;
const getUserMedia = vi.fn();

beforeEach(() => {
  service = installFakeService();
  service.on("GET", "/auth/methods", { status: 200, body: { turnstile: false } });
  service.on("GET", "/user/info", { status: 200, body: { user_id: 3, user_name: "Ann" } });
  localStorage.setItem(authTokenKey, TOKEN);
  installFakeSockets();
  getUserMedia.mockReset();
  vi.stubGlobal("navigator", Object.assign(Object.create(navigator), { mediaDevices: { getUserMedia } }));
});

afterEach(() => {
  service.restore();
  resetAuthTokenStoreForTests();
  localStorage.clear();
  vi.unstubAllGlobals();
});

const stream = () => ({ getTracks: () => [{ stop: vi.fn() }] });

describe("the live mock interview page", () => {
  it("connects nothing until the microphone check passes, then opens the mock interview's recognition and synthesis streams", async () => {
    getUserMedia.mockRejectedValueOnce(new DOMException("denied", "NotAllowedError")).mockResolvedValue(stream());
    renderRoutes("/mock-interview/Backend%20Engineer");
    const gate = await screen.findByRole("dialog");
    expect(await screen.findByText("Microphone is unavailable")).toBeInTheDocument();
    expect(screen.getByText(/Microphone permission was not granted/)).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Back to List" })).toBeEnabled();
    // The user is known (the controller exists), and still nothing connects.
    await screen.findAllByText("Ann");
    expect(FakeSocket.instances).toEqual([]);

    await userEvent.click(screen.getByRole("button", { name: "Try Again" }));
    await waitFor(() => expect(gate).not.toBeInTheDocument());
    await waitFor(() => expect(FakeSocket.instances).toHaveLength(2));
    const asr = new URL(FakeSocket.instances.find((s) => s.url.includes("/asr/stream"))!.url);
    expect(Object.fromEntries(asr.searchParams)).toMatchObject({ speech_scene: "mock", position: "Backend Engineer", language_code: "en-US", token: TOKEN });
    expect(FakeSocket.instances.some((s) => s.url.includes("/tts/stream"))).toBe(true);
  });

  it("shows an address segment that is not valid percent-encoding as it is", async () => {
    getUserMedia.mockResolvedValue(stream());
    renderRoutes("/mock-interview/%E4%B8");
    expect((await screen.findAllByRole("heading", { level: 1, name: "%E4%B8" })).length).toBeGreaterThan(0);
  });
});
