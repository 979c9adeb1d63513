import type { common as english } from "../en/common";
import type { UiTextTree } from "../../types";

export const common = {
  details: "详情",
  delete: "删除",
  cancel: "取消",
  save: "保存",
  confirmDelete: "确认删除",
  month: "月",
  day: "日",
  hour: "时",
  minute: "分",
  second: "秒",
  notUpdated: "未更新",
  loading: "加载中...",
  language: "语言",
  back: "返回",
} satisfies UiTextTree<typeof english>;
