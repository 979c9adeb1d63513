import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { describe, expect, it } from "vitest";
import { z } from "./schema";

const sourceRoot = join(__dirname, "..");

function sourceFiles(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return /\.(ts|tsx)$/.test(name) && !/\.test\.tsx?$/.test(name) ? [path] : [];
  });
}

describe("the schema library", () => {
  it("never compiles parsers with eval, which the page's content security policy forbids", () => {
    expect(z.config().jitless).toBe(true);
  });

  it("is imported through lib/schema by every module of the page", () => {
    const direct = sourceFiles(sourceRoot)
      .filter((path) => /from\s+["']zod(\/[^"']*)?["']/.test(readFileSync(path, "utf8")))
      .map((path) => relative(sourceRoot, path));
    expect(direct).toEqual(["lib/schema.ts"]);
  });
});
