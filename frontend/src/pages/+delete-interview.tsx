import { PlaceholderModal } from "@/components/layout/placeholder-page";

/** The delete-record dialog. NOT BUILT YET. */
export default function DeleteInterviewModal() {
  return <PlaceholderModal name="Delete record" />;
}
