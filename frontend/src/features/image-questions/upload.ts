/**
 * Uploading a screenshot to the service (POST /copilot/screenshot, multipart
 * field "file") and reporting an image collected in multi-image mode (POST
 * /copilot/upload_image). Both go through the service client, so they carry
 * its headers and its reaction to a refused session.
 */
import { apiRequest } from "@/services/api-client";

export const screenshotUploadPath = "/copilot/screenshot";
export const uploadImageReportPath = "/copilot/upload_image";
export const screenshotUploadTimeoutMs = 45_000;
export const screenshotFileName = "screenshot.jpg";
export const uploadNotConfirmedText = "Screenshot upload could not be confirmed";

/** Sends the form and resolves to the reply body. */
export type FormPoster = (path: string, form: FormData, options: { signal: AbortSignal; timeoutMs: number }) => Promise<unknown>;

const postThroughClient: FormPoster = async (path, form, options) => {
  const reply = await apiRequest<unknown>({ method: "POST", url: path, data: form, signal: options.signal, timeout: options.timeoutMs });
  return reply.data;
};

function abortReason(signal: AbortSignal): unknown {
  return signal.reason ?? new DOMException("The screenshot upload was abandoned.", "AbortError");
}

/** Uploads one JPEG and returns the address at which the service keeps it. Throws on any failure. */
export async function uploadScreenshot(blob: Blob, signal: AbortSignal, post: FormPoster = postThroughClient): Promise<string> {
  if (signal.aborted) throw abortReason(signal);
  const form = new FormData();
  form.append("file", blob.type === "image/jpeg" ? blob : new Blob([blob], { type: "image/jpeg" }), screenshotFileName);
  const body = await post(screenshotUploadPath, form, { signal, timeoutMs: screenshotUploadTimeoutMs });
  if (signal.aborted) throw abortReason(signal);
  const address = (body as { image_url?: unknown } | null | undefined)?.image_url;
  if (typeof address !== "string" || address === "") throw new Error(uploadNotConfirmedText);
  return address;
}

/** Reports an image collected for a multi-image question; the reply is not read. */
export async function reportUploadedImage(imageUrl: string, recordId: number, signal?: AbortSignal): Promise<void> {
  await apiRequest({ method: "POST", url: uploadImageReportPath, data: { image_url: imageUrl, record_id: recordId }, ...(signal ? { signal } : {}) });
}
