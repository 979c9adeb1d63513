import { cleanup, render } from "@testing-library/react";
import { I18nextProvider } from "react-i18next";
import { afterEach, describe, expect, it } from "vitest";
import { createUiI18n } from "@/i18n";
import { SessionFigures } from "./session-figures";

afterEach(cleanup);

const figures = () =>
  Object.fromEntries([...document.querySelectorAll("[data-figure]")].map((el) => [el.getAttribute("data-figure"), el.lastElementChild?.textContent]));

describe("SessionFigures", () => {
  it("shows the stats of an interview's details", () => {
    const details = [0, 10, 50, 60].map((s, i) => ({ question: `q${i}`, answer: i === 3 ? "no" : "a", role: 1, create_time: 1_700_000_000 + s }));
    render(
      <I18nextProvider i18n={createUiI18n({ language: "en" })}>
        <SessionFigures details={details} languageName="英文" startTime={0} />
      </I18nextProvider>,
    );
    expect(figures()).toEqual({
      questions: "3/4",
      language: "English",
      "start-time": "-",
      "interviewer-questions": "4",
      "avg-response": "20 Second",
      "continuous-dialogs": "2 times",
    });
  });

  it("without a language or a start (a written test before it starts) shows the rest as empty figures", () => {
    render(
      <I18nextProvider i18n={createUiI18n({ language: "zh" })}>
        <SessionFigures details={[]} languageName="" startTime={undefined} />
      </I18nextProvider>,
    );
    expect(figures()).toEqual({ questions: "0/0", "start-time": "-", "interviewer-questions": "0", "avg-response": "-", "continuous-dialogs": "0 次" });
  });
});
