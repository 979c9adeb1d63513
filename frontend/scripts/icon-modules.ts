// Unit tests only: `import { XIcon } from "lucide-react"` becomes an import of
// that icon's own module (`lucide-react/icons/x`, part of the package's
// public exports).
//
// Vitest loads packages with Node's own resolution, where lucide-react's
// index is its CommonJS bundle of every icon (1.4 MB), evaluated again in every
// test file's fresh worker; a component that shows three icons paid for all
// five thousand. The icon modules are the same components the production
// bundle keeps after tree-shaking the package's ES module index, so tests
// render exactly what the page does.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import type { Plugin } from "vite";

/** Every name the package's ES module index exports from an icon's own module, with that module's specifier. */
export function lucideIconModules(): Map<string, string> {
  const require = createRequire(import.meta.url);
  const packageFile = require.resolve("lucide-react/package.json");
  const manifest = JSON.parse(readFileSync(packageFile, "utf8")) as { module: string };
  const index = readFileSync(join(dirname(packageFile), manifest.module), "utf8");
  const modules = new Map<string, string>();
  // export { default as X, default as XIcon, default as LucideX } from './icons/x.mjs';
  for (const line of index.matchAll(/^export \{([^}]*)\} from '\.\/icons\/([a-z0-9-]+)\.mjs';$/gm)) {
    for (const binding of line[1]!.split(",")) {
      const name = /^\s*default as (\w+)\s*$/.exec(binding)?.[1];
      if (name) modules.set(name, `lucide-react/icons/${line[2]}`);
    }
  }
  if (modules.size < 1000) throw new Error(`lucide-react's index no longer lists its icon modules as expected (found ${modules.size})`);
  return modules;
}

const barrelImport = /import\s*\{([^}]*)\}\s*from\s*(["'])lucide-react\2;?/g;

/** Rewrites the named imports of lucide-react in the application's modules; names that are no icon stay on the index. */
export function iconModuleImports(): Plugin {
  let modules: Map<string, string> | undefined;
  return {
    name: "brindlow-icon-module-imports",
    // After TypeScript and JSX are compiled: type-only imports are gone.
    enforce: "post",
    transform(code, id) {
      if (id.includes("/node_modules/") || !code.includes("lucide-react")) return null;
      modules ??= lucideIconModules();
      const icons = modules;
      let changed = false;
      const result = code.replace(barrelImport, (statement: string, list: string) => {
        const kept: string[] = [];
        const imports: string[] = [];
        for (const specifier of list.split(",").map((part) => part.trim()).filter(Boolean)) {
          const [imported, local = imported] = specifier.split(/\s+as\s+/) as [string, string?];
          const module = icons.get(imported);
          if (module) imports.push(`import ${local} from "${module}";`);
          else kept.push(specifier);
        }
        if (imports.length === 0) return statement;
        changed = true;
        if (kept.length) imports.push(`import { ${kept.join(", ")} } from "lucide-react";`);
        // Same number of lines as before, so the existing source map still holds.
        return imports.join(" ") + "\n".repeat(statement.split("\n").length - 1);
      });
      return changed ? { code: result, map: null } : null;
    },
  };
}
