import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { I18nextProvider } from "react-i18next";
import { afterEach, describe, expect, it } from "vitest";
import { createUiI18n } from "@/i18n";
import { JobDescriptionButton } from "./job-description-button";

afterEach(cleanup);

const show = (jobDescription: string | undefined) =>
  render(
    <I18nextProvider i18n={createUiI18n({ language: "en" })}>
      <JobDescriptionButton jobDescription={jobDescription} />
    </I18nextProvider>,
  );

describe("JobDescriptionButton", () => {
  it.each([[undefined], [""], ["  \n "]])("is absent for the job description %j", (text) => {
    show(text);
    expect(screen.queryByRole("button")).toBeNull();
  });

  it("opens the job description in a dialog", () => {
    show("Build <b>services</b>\nin Go");
    fireEvent.click(screen.getByRole("button", { name: "Job description" }));
    const dialog = screen.getByRole("dialog", { name: "Job description" });
    expect(dialog.querySelector("[data-slot=job-description]")!.textContent).toBe("Build <b>services</b>\nin Go");
  });
});
