import { PlaceholderModal } from "@/components/layout/placeholder-page";

/** The start-interview dialog. NOT BUILT YET. */
export default function StartInterviewModal() {
  return <PlaceholderModal name="Start interview" />;
}
