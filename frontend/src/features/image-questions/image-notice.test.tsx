import { act, render, waitFor } from "@testing-library/react";
import { toast } from "sonner";
import { afterEach, expect, it } from "vitest";
import { TestProviders } from "@/test/app-providers";
import { showImageNotice } from "./use-image-questions";

afterEach(() => act(() => void toast.dismiss()));

it("a flood of the same notices shows each notice once, not stacked", async () => {
  render(<TestProviders>{null}</TestProviders>);
  act(() => {
    for (let i = 0; i < 2000; i++) {
      showImageNotice(i % 3 === 0 ? { kind: "info", text: "Screenshot request received." } : { kind: "warning", text: "A screenshot is already being processed." });
    }
    showImageNotice({ kind: "error", text: "The screenshot failed." });
  });
  await waitFor(() => expect(document.querySelectorAll("[data-sonner-toast]")).toHaveLength(3));
  const texts = [...document.querySelectorAll("[data-sonner-toast]")].map((t) => t.textContent);
  expect(texts.sort()).toEqual(["A screenshot is already being processed.", "Screenshot request received.", "The screenshot failed."]);
  expect(toast.getToasts()).toHaveLength(3);
});
