import { render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { TestProviders } from "@/test/app-providers";
import { installFakeService, type FakeService } from "@/test/fake-service";
import { ToolImagePreview } from "./tool-image-preview";

const TOKEN = `bw_${"T".repeat(43)}`;
let service: FakeService;
const created: Blob[] = [];
const revoked: string[] = [];

beforeEach(() => {
  service = installFakeService();
  created.length = 0;
  revoked.length = 0;
  // The page's own addresses for blobs; jsdom has none.
  vi.spyOn(URL, "createObjectURL").mockImplementation((blob) => {
    created.push(blob as Blob);
    return `blob:preview-${created.length}`;
  });
  vi.spyOn(URL, "revokeObjectURL").mockImplementation((address) => void revoked.push(address));
});
afterEach(() => {
  service.restore();
  vi.restoreAllMocks();
  localStorage.clear();
});

function preview(props: { url: string; extraHeaders?: Record<string, string> }) {
  return render(
    <TestProviders>
      <ToolImagePreview {...props} />
    </TestProviders>,
  );
}

describe("ToolImagePreview", () => {
  it("fetches the image through the service with the session and extra headers, shows it and revokes its address when it goes", async () => {
    localStorage.setItem("authing_token", TOKEN);
    const image = new Blob(["png bytes"], { type: "image/png" });
    service.on("GET", "/copilot/tool_image", { status: 200, body: image });
    const view = preview({ url: " https://img.example/a.png?x=1\\u0026y=2 ", extraHeaders: { "Short-Token": "st" } });
    expect(screen.getByText("Loading image...")).toBeInTheDocument();
    // The image is decorative (empty alt), so it has no role to find it by.
    await waitFor(() => expect(view.container.querySelector("img")).toHaveAttribute("src", "blob:preview-1"));
    expect(created).toEqual([image]);
    const request = service.requests[0]!;
    expect(request.headers).toMatchObject({ "jwt-token": TOKEN, "short-token": "st", "x-client-region": "US" });
    view.unmount();
    expect(revoked).toEqual(["blob:preview-1"]);
  });

  it("says the image is unavailable when the service refuses it", async () => {
    service.on("GET", "/copilot/tool_image", { status: 502, body: { code: 1005, message: "upstream" } });
    const view = preview({ url: "https://img.example/b.png" });
    expect(await screen.findByText("Image unavailable")).toBeInTheDocument();
    expect(view.container.querySelector("img")).toBeNull();
  });
});
