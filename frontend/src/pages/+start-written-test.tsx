import { PlaceholderModal } from "@/components/layout/placeholder-page";

/** The start-written-test dialog. NOT BUILT YET. */
export default function StartWrittenTestModal() {
  return <PlaceholderModal name="Start written test" />;
}
