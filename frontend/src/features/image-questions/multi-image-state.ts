/** The state of multi-image collection, as the multi-image button and the submit step read it. */

/** A finite number floored and raised to at least 0; anything else 0. */
export function nonNegativeInt(value: unknown): number {
  if (typeof value !== "number" || !Number.isFinite(value)) return 0;
  return Math.max(0, Math.floor(value));
}

export type MultiImageStateType = "uploading" | "empty" | "ready";

export interface MultiImageState {
  type: MultiImageStateType;
  canSubmit: boolean;
}

export function multiImageState(input: { imageCount: unknown; uploadingCount: unknown }): MultiImageState {
  const imageCount = nonNegativeInt(input.imageCount);
  const uploadingCount = nonNegativeInt(input.uploadingCount);
  if (uploadingCount > 0) return { type: "uploading", canSubmit: false };
  if (imageCount === 0) return { type: "empty", canSubmit: false };
  return { type: "ready", canSubmit: true };
}
