import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { TestProviders } from "@/test/app-providers";
import { TutorialPanel, type TutorialPanelProps } from "./tutorial-panel";

const base: TutorialPanelProps = { running: true, isWrittenTest: false, narrow: false, hasCards: false, videoUrl: "https://tutorials.example/how-it-works" };

function renderPanel(props: Partial<TutorialPanelProps> = {}) {
  const view = render(
    <TestProviders>
      <TutorialPanel {...base} {...props} />
    </TestProviders>,
  );
  return {
    ...view,
    rerender: (next: Partial<TutorialPanelProps>) =>
      view.rerender(
        <TestProviders>
          <TutorialPanel {...base} {...props} {...next} />
        </TestProviders>,
      ),
  };
}

describe("TutorialPanel", () => {
  it("a running interview without cards offers the video; the panel plays it in a frame and closes", async () => {
    const user = userEvent.setup();
    renderPanel();
    expect(screen.getByText("A short video shows a live interview with the assistant.")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Watch how it works" }));
    const panel = screen.getByRole("dialog", { name: "Tutorial video" });
    const frame = panel.querySelector("iframe")!;
    expect(frame.getAttribute("src")).toBe("https://tutorials.example/how-it-works");
    expect(frame.getAttribute("allow")).toBe("autoplay; fullscreen; picture-in-picture");
    expect(screen.getByText("The video keeps playing until you close this panel.")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Close the tutorial" }));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it.each<[string, Partial<TutorialPanelProps>]>([
    ["the record stops running", { running: false }],
    ["the layout turns narrow", { narrow: true }],
    ["a written test", { isWrittenTest: true }],
  ])("closes by itself and offers nothing when %s", async (_name, change) => {
    const user = userEvent.setup();
    const { rerender } = renderPanel();
    await user.click(screen.getByRole("button", { name: "Watch how it works" }));
    rerender(change);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.queryByRole("button", { name: "Watch how it works" })).toBeNull();
    rerender({});
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("the button goes once cards arrive (an open panel stays); no configured video offers nothing", async () => {
    const user = userEvent.setup();
    const { rerender } = renderPanel();
    await user.click(screen.getByRole("button", { name: "Watch how it works" }));
    rerender({ hasCards: true });
    expect(screen.queryByRole("button", { name: "Watch how it works" })).toBeNull();
    expect(screen.getByRole("dialog", { name: "Tutorial video" })).toBeInTheDocument();
    rerender({ videoUrl: "" });
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
