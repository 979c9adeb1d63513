import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, expect, it } from "vitest";
import { TestProviders } from "@/test/app-providers";
import { installFakeService, type FakeService } from "@/test/fake-service";
import { StartInterviewForm } from "./start-interview-form";

let service: FakeService;
beforeEach(() => {
  // The select's list asks the element for pointer capture and scrolling, which jsdom lacks.
  Object.assign(Element.prototype, { hasPointerCapture: () => false, releasePointerCapture: () => undefined, scrollIntoView: () => undefined });
  service = installFakeService();
});
afterEach(() => service.restore());

const serviceLanguages = [
  { name: "中文", name_en: "Chinese", code: "zh-CN" },
  { name: "英文", name_en: "English", code: "en-US" },
  { name: "粤语", name_en: "Cantonese", code: "yue-CN" },
  { name: "日语", name_en: "Japanese", code: "ja-JP" },
  { name: "韩语", name_en: "Korean", code: "ko-KR" },
  { name: "法语", name_en: "French", code: "fr-FR" },
  { name: "德语", name_en: "German", code: "de-DE" },
  { name: "俄语", name_en: "Russian", code: "ru-RU" },
  { name: "意大利语", name_en: "Italian", code: "it-IT" },
  { name: "西班牙语", name_en: "Spanish", code: "es-MX" },
  { name: "荷兰语", name_en: "Dutch", code: "nl-NL" },
  { name: "葡萄牙语", name_en: "Portuguese", code: "pt-BR" },
];

/** Each option's label and the flag file its image shows, in the list's order. */
const expected = [
  ["English", "us"],
  ["Chinese", "cn"],
  ["Japanese", "jp"],
  ["Korean", "kr"],
  ["French", "fr"],
  ["German", "de"],
  ["Russian", "ru"],
  ["Italian", "it"],
  ["Spanish", "mx"],
  ["Dutch", "nl"],
  ["Cantonese", "cn"],
];

const flagFile = (image: HTMLElement) => /\/([a-z]{2})\.svg$/.exec(image.getAttribute("src") ?? "")?.[1];

it("the recognition language select shows a 20 × 15 flag of each language's country beside its label, in the list and in the trigger", async () => {
  service.on("GET", "/copilot/languages", { status: 200, body: { languages: serviceLanguages } });
  render(
    <TestProviders>
      <StartInterviewForm variant="dialog" listsEnabled onCreated={() => undefined} onNavigate={() => undefined} />
    </TestProviders>,
  );
  const trigger = screen.getByRole("combobox", { name: "Recognition language" });
  const user = userEvent.setup();
  await user.click(trigger);
  // The service's list replaces the built-in three once it arrives; Portuguese is not offered.
  await screen.findByRole("option", { name: "Dutch" });
  const options = screen.getAllByRole("option");
  expect(options.map((o) => [o.textContent, flagFile(within(o).getByRole("presentation"))])).toEqual(expected);
  for (const option of options) {
    const flag = within(option).getByRole("presentation");
    expect(flag).toHaveAttribute("width", "20");
    expect(flag).toHaveAttribute("height", "15");
  }
  await user.click(screen.getByRole("option", { name: "Spanish" }));
  expect(trigger).toHaveTextContent("Spanish");
  expect(flagFile(within(trigger).getByRole("presentation"))).toBe("mx");
});
