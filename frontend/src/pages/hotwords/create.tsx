import { HotwordCreatePage } from "@/features/hotwords/hotword-create-page";

/** The creation form of a hot-word library on narrow screens. */
export default function HotwordsCreateRoute() {
  return <HotwordCreatePage />;
}
