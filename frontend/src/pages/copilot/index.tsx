import { PlaceholderPage } from "@/components/layout/placeholder-page";

/** The assistant hub (interview, written test and mock interview tabs). NOT BUILT YET. */
export default function CopilotPage() {
  return <PlaceholderPage route="/copilot" />;
}
