/**
 * The capability check that runs before a record with translation languages is
 * created. Translation settings are not offered by the form yet, so the check
 * only honours the abort signal; the translation feature replaces this module.
 */
export class TranslationCapabilityError extends Error {
  constructor(readonly reason: string) {
    super(reason);
    this.name = "TranslationCapabilityError";
  }
}

export async function withTranslationCapability<B, R>(body: B, create: (body: B) => Promise<R>, signal: AbortSignal): Promise<R | undefined> {
  if (signal.aborted) return undefined;
  return create(body);
}
