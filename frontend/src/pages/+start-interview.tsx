import { StartInterviewModal } from "@/features/session/start-interview-modal";

export { useStartInterviewModal } from "@/features/session/start-modals";

/** The start-interview dialog. */
export default function StartInterviewRoute() {
  return <StartInterviewModal />;
}
