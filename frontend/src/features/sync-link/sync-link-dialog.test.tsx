import { render, screen, waitFor } from "@testing-library/react";
import { I18nextProvider } from "react-i18next";
import { describe, expect, it, vi } from "vitest";
import { createUiI18n } from "@/i18n";
import { SyncLinkDialog } from "./sync-link-dialog";

describe("SyncLinkDialog", () => {
  it("shows the viewer link as a QR code and text with its validity", async () => {
    render(
      <I18nextProvider i18n={createUiI18n({ language: "en" })}>
        <SyncLinkDialog open recordId={5} onClose={() => undefined} createLink={async () => "http://app.example/sync/5?token=abc"} />
      </I18nextProvider>,
    );
    await waitFor(() => expect(document.querySelector("[data-slot=sync-link-qr] svg")).not.toBeNull());
    expect(screen.getByText("http://app.example/sync/5?token=abc")).toBeTruthy();
    expect(screen.getByText("Link valid for 24 hours.")).toBeTruthy();
  });

  it("closes when no link can be made", async () => {
    const onClose = vi.fn();
    render(<SyncLinkDialog open recordId={5} onClose={onClose} createLink={() => Promise.reject(new Error("Missing short token"))} />);
    await waitFor(() => expect(onClose).toHaveBeenCalled());
  });
});
