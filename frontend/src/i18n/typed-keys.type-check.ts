/**
 * Compile-time checks of the text trees (checked by `npm run typecheck`,
 * never run). Each `@ts-expect-error` line must stay an error: if one of
 * them compiled, the type check would fail on the unused directive.
 */
import { useTranslation } from "react-i18next";
import type { common as englishCommon } from "./locales/en/common";
import type { UiTextTree } from "./types";
import { i18n, uiKey } from ".";

export function typedKeyChecks(): string[] {
  const { t } = useTranslation();
  return [
    i18n.t("common.save"),
    t("window.darkTheme"),
    // @ts-expect-error: a key the English tree does not have
    i18n.t("no.such.key"),
    // @ts-expect-error: a key the English tree does not have
    t("common.noSuchKey"),
    // @ts-expect-error: a group is not a text
    uiKey("common"),
  ];
}

type CommonTree = UiTextTree<typeof englishCommon>;

export const missingKey = {
  details: "详情",
  delete: "删除",
  cancel: "取消",
  save: "保存",
  confirmDelete: "确认删除",
  loading: "加载中...",
  // @ts-expect-error: "language" is missing
} satisfies CommonTree;

export const extraKey = {
  details: "详情",
  delete: "删除",
  cancel: "取消",
  save: "保存",
  confirmDelete: "确认删除",
  loading: "加载中...",
  language: "语言",
  // @ts-expect-error: a key the English tree does not have
  extra: "多余",
} satisfies CommonTree;
