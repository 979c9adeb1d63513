import { breadcrumbs } from "./breadcrumbs";
import { common } from "./common";
import { window } from "./window";

/**
 * The English text tree: one top-level group per namespace module, in a
 * fixed order. This is the reference tree: its type drives the key checks of
 * `t` and the shape the Chinese tree must have.
 */
export const en = {
  breadcrumbs,
  common,
  window,
};

export type EnglishTextTree = typeof en;
