import { HotwordLibraryPage } from "@/features/hotwords/hotword-library-page";

/** One hot-word library. */
export default function HotwordLibraryRoute() {
  return <HotwordLibraryPage />;
}
