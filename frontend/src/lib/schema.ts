/**
 * The schema library, set up for this page: the page's content security
 * policy forbids eval, and zod would otherwise compile object parsers with
 * `new Function` (its probe alone is reported as a violation). Schema
 * modules import `z` from here, never from "zod" itself, so the setting is
 * made before the first schema is built.
 */
import { z } from "zod";

z.config({ jitless: true });

export { z };
