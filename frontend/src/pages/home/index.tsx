import { KitSamplePage } from "@/components/kit-sample-page";

/**
 * The home page. NOT BUILT YET: until it is, "/home" shows the language and
 * theme choices and a sample of the interface kit.
 */
export default function HomePage() {
  return <KitSamplePage />;
}
