import { useMutation } from "@tanstack/react-query";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { expect, it, vi } from "vitest";
import { TestProviders } from "@/test/app-providers";
import { ConfirmDeleteDialog } from "./confirm-delete-dialog";

/** A list page's deletion: the button's pending state comes from the mutation, as on every list page. */
function Deletion({ remove }: { remove: () => Promise<void> }) {
  const deletion = useMutation({ mutationFn: remove });
  return <ConfirmDeleteDialog open onCancel={() => undefined} title="Delete it?" pending={deletion.isPending} onConfirm={() => deletion.mutateAsync().catch(() => undefined)} />;
}

it("deletes once when Delete is clicked twice before the deletion shows as running, and can be tried again after a failure", async () => {
  let settle: (error?: Error) => void = () => undefined;
  const remove = vi.fn(() => new Promise<void>((resolve, reject) => (settle = (error) => (error ? reject(error) : resolve()))));
  render(
    <TestProviders>
      <Deletion remove={remove} />
    </TestProviders>,
  );
  const confirm = screen.getByRole("button", { name: "Delete" });
  // The second click comes after React rendered the first click's own updates, before the mutation's
  // pending state (handed on by a timer) reached the dialog.
  act(() => void fireEvent.click(confirm));
  act(() => void fireEvent.click(confirm));
  await waitFor(() => expect(remove).toHaveBeenCalled());
  expect(remove).toHaveBeenCalledTimes(1);

  await act(async () => settle(new Error("service unavailable")));
  await waitFor(() => expect(confirm).toBeEnabled());
  act(() => void fireEvent.click(confirm));
  await waitFor(() => expect(remove).toHaveBeenCalledTimes(2));
});
