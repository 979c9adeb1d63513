import { defineConfig } from "@playwright/test";
import base from "./playwright.config";

/** The session test alone: it starts its own servers, so none of the shared ones are needed. */
export default defineConfig({ ...base, webServer: undefined, projects: base.projects!.filter((p) => p.name === "session") });
