import { CopilotLanding } from "@/features/home/copilot-landing";

/** The assistant landing: interviews, written tests and mock interviews. */
export default function CopilotPage() {
  return <CopilotLanding />;
}
