/**
 * Names every test that passed only when it was run again, one line each,
 * "RETRIED: <project> › <file>:<line> › <title>", at the end of the run.
 * The test script repeats these lines in its summary, so a retry is never
 * hidden in a passing run.
 */
import type { FullResult, Reporter, Suite } from "@playwright/test/reporter";

export default class RetryReporter implements Reporter {
  private root: Suite | undefined;

  onBegin(_config: unknown, suite: Suite): void {
    this.root = suite;
  }

  onEnd(_result: FullResult): void {
    for (const test of this.root?.allTests() ?? []) {
      if (test.outcome() !== "flaky") continue;
      const project = test.parent.project()?.name ?? "";
      const file = test.location.file.split("/e2e/").pop();
      console.log(`RETRIED: [${project}] › ${file}:${test.location.line} › ${test.titlePath().slice(3).join(" › ")}`);
    }
  }
}
