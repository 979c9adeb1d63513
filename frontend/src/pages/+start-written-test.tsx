import { StartWrittenTestModal } from "@/features/session/start-written-test-modal";

export { useStartWrittenTestModal } from "@/features/session/start-modals";

/** The start-written-test dialog. */
export default function StartWrittenTestRoute() {
  return <StartWrittenTestModal />;
}
