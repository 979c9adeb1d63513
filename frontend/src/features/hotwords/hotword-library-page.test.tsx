import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, expect, it } from "vitest";
import { renderRoutes } from "@/test/app-providers";
import { installFakeService, type FakeReply, type FakeService } from "@/test/fake-service";

let service: FakeService;
beforeEach(() => {
  service = installFakeService();
  service.on("GET", "/hotword/group/list", { status: 200, body: { list: [{ id: 5, group_name: "Backend" }], count: 1 } });
  service.on("POST", "/hotword/batch_upsert", { status: 200, body: {} });
});
afterEach(() => service.restore());

const words = (...list: string[]): FakeReply => ({ status: 200, body: { list: list.map((word) => ({ word, pinned: false })) } });
const shownWords = () => within(screen.getByRole("list", { name: "Words" })).getAllByRole("listitem").map((item) => item.firstChild?.textContent);

it("keeps a word added while the save was being read back, and shows it as not saved yet", async () => {
  let readBack: ((reply: FakeReply) => void) | null = null;
  let reads = 0;
  service.on("GET", "/hotword/list", () => {
    reads += 1;
    return reads === 1 ? words("kafka") : new Promise<FakeReply>((resolve) => (readBack = resolve));
  });
  const user = userEvent.setup();
  renderRoutes("/hotwords/5");
  const field = await screen.findByRole("textbox", { name: "Add a word" });
  await user.type(field, "redis{Enter}");
  await user.click(screen.getByRole("button", { name: "Save" }));
  await waitFor(() => expect(readBack).not.toBeNull());

  await user.type(field, "mysql{Enter}");
  expect(shownWords()).toEqual(["kafka", "redis", "mysql"]);
  readBack!(words("kafka", "redis"));
  await screen.findByText("Hot words saved.");
  expect(shownWords()).toEqual(["kafka", "redis", "mysql"]);
  expect(screen.getByRole("button", { name: "Save" })).toBeEnabled();
});
