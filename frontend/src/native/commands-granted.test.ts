// Every host command the front end calls must be granted to the main window
// by the manifest: an application command the capability leaves out, or a
// framework command outside the granted groups, is refused at run time
// ("not allowed") although every unit test with the fake host passes.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";

const src = join(import.meta.dirname, "..");
const manifest = JSON.parse(readFileSync(join(src, "..", "..", "manifest", "brindlow.manifest.json"), "utf8")) as {
  application_commands: string[];
  framework_commands: Record<string, string[]>;
  capability: { permissions: string[]; framework_command_groups: string[] };
};

function sources(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return entry.name === "testing" ? [] : sources(path);
    return /\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

/** The command names given as literals to invoke(…) (also through a dependency's `invoke`). */
const called = [
  ...new Set(sources(src).flatMap((file) => [...readFileSync(file, "utf8").matchAll(/\binvoke(?:<[^>()]*>)?\(\s*"([^"]+)"/g)].map((m) => m[1]!))),
].sort();

describe("host commands the front end calls", () => {
  it("are found in the sources", () => {
    expect(called).toContain("start_audio_capture");
    expect(called).toContain("window.minimize");
  });

  for (const command of called) {
    it(`${command} is granted to the main window`, () => {
      const dot = command.indexOf(".");
      if (dot < 0) {
        expect(manifest.application_commands).toContain(command);
        expect(manifest.capability.permissions).toContain(`allow-${command.replace(/_/g, "-")}`);
      } else {
        const group = command.slice(0, dot);
        expect(manifest.capability.framework_command_groups).toContain(group);
        expect(manifest.framework_commands[group] ?? []).toContain(command.slice(dot + 1));
      }
    });
  }
});
