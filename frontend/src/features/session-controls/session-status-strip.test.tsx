import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { I18nextProvider } from "react-i18next";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createUiI18n } from "@/i18n";
import { SessionStatusStrip } from "./session-status-strip";

afterEach(cleanup);

function strip(props: { recording: boolean; paused: boolean; retryDisabled?: boolean; recognitionLost?: boolean; onReconnectRecognition?: () => void }) {
  const onRetry = vi.fn();
  render(
    <I18nextProvider i18n={createUiI18n({ language: "en" })}>
      <SessionStatusStrip {...props} onRetry={onRetry}>
        <span data-testid="switcher" />
      </SessionStatusStrip>
    </I18nextProvider>,
  );
  return onRetry;
}

describe("SessionStatusStrip", () => {
  it("offers to restart the capture when the main capture does not record, without the device switcher", () => {
    const onRetry = strip({ recording: false, paused: false });
    expect(screen.getByRole("status")).toHaveTextContent("Audio is disconnected.Click hereto restart recording");
    expect(screen.queryByTestId("switcher")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Click here" }));
    expect(onRetry).toHaveBeenCalledTimes(1);
  });

  it("does not offer the retry while a start runs", () => {
    const onRetry = strip({ recording: false, paused: false, retryDisabled: true });
    fireEvent.click(screen.getByRole("button", { name: "Click here" }));
    expect(onRetry).not.toHaveBeenCalled();
  });

  it.each([
    [false, "Recording"],
    [true, "Paused"],
  ])("paused %s while recording reads %s beside the device switcher", (paused, text) => {
    strip({ recording: true, paused });
    expect(screen.getByRole("status")).toHaveTextContent(text);
    expect(screen.getByTestId("switcher")).toBeInTheDocument();
  });

  it("says that speech recognition is interrupted while the capture records, and offers to reconnect it", () => {
    const onReconnectRecognition = vi.fn();
    strip({ recording: true, paused: false, recognitionLost: true, onReconnectRecognition });
    expect(screen.getByRole("status")).toHaveTextContent("Recording, but speech recognition is interrupted.Click hereto reconnect it");
    expect(screen.getByTestId("switcher")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Click here" }));
    expect(onReconnectRecognition).toHaveBeenCalledTimes(1);
  });

  it.each([
    [{ recording: false, paused: false }, "Audio is disconnected."],
    [{ recording: true, paused: true }, "Paused"],
  ])("a lost capture and a pause are told before a lost recognition (%o)", (state, text) => {
    strip({ ...state, recognitionLost: true });
    expect(screen.getByRole("status")).toHaveTextContent(text);
  });
});
