import { HotwordListPage } from "@/features/hotwords/hotword-list-page";

/** The hot-word libraries. */
export default function HotwordsRoute() {
  return <HotwordListPage />;
}
