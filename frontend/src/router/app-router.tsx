import { KitSamplePage } from "@/pages/kit-sample";

/**
 * The router with the application layout and its pages.
 *
 * NOT BUILT YET: there is no routing and no layout yet; every address shows
 * the interface-kit sample page.
 */
export function AppRouter() {
  return <KitSamplePage />;
}
