// Set-up of the test files that render React (*.test.tsx), after setup.ts:
// the DOM matchers, the polling queries' bound, and unmounting what each test
// rendered. Loading these libraries costs a worker most of a second, so the
// other files in jsdom (*.test.ts marked for it) go without them.
import "@testing-library/jest-dom/vitest";
import { cleanup, configure } from "@testing-library/react";
import { scaled } from "../../../tests/support/timeout-scale.ts";
import { unmountAfterEachTest } from "./dom-setup";

// Pages load on first use; on a busy machine that can take seconds, so the
// polling queries (findBy…, waitFor) wait up to 30 s (scaled on slow
// machines) for their condition; they return as soon as it holds.
configure({ asyncUtilTimeout: scaled(30_000) });

unmountAfterEachTest(cleanup);
