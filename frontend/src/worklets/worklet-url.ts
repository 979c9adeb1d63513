/**
 * The address of the built capture worklet (its own script under assets/,
 * served by the desktop host from its local scheme like every other asset).
 */
import workletUrl from "./audio-worklet.ts?worker&url";

export const pcm16kWorkletUrl: string = workletUrl;
