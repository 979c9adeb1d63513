/**
 * Names, at the end of the run, one line each, every test that passed only
 * when it was run again ("RETRIED: <project> › <file>:<line> › <title>") and
 * every test that failed on its last attempt ("FAILED: …"). The test script
 * repeats these lines in its summary, so a retry is never hidden in a passing
 * run and a failure is named at the end of the output, however long it is.
 */
import type { FullResult, Reporter, Suite } from "@playwright/test/reporter";

export default class RetryReporter implements Reporter {
  private root: Suite | undefined;

  onBegin(_config: unknown, suite: Suite): void {
    this.root = suite;
  }

  onEnd(_result: FullResult): void {
    for (const test of this.root?.allTests() ?? []) {
      const outcome = test.outcome();
      const tag = outcome === "flaky" ? "RETRIED" : outcome === "unexpected" ? "FAILED" : null;
      if (!tag) continue;
      const project = test.parent.project()?.name ?? "";
      const file = test.location.file.split("/e2e/").pop();
      console.log(`${tag}: [${project}] › ${file}:${test.location.line} › ${test.titlePath().slice(3).join(" › ")}`);
    }
  }
}
