import type { interview as english } from "../en/interview";
import type { UiTextTree } from "../../types";

export const interview = {
  loading: "加载中...",
  jobSelector: {
    placeholder: "选择职位类别",
    clear: "清除",
    searchPlaceholder: "搜索职位...",
    searchLanguagePlaceholder: "搜索编程语言...",
    selectCategory: "选择职位类别",
    selectLanguage: "选择编程语言",
    searchResults: "搜索结果",
    customPositionCta: "添加自定义职位",
    customPositionPlaceholder: "输入职位名称",
    back: "返回",
    noMatchingCategories: "没有匹配的职位类别",
    noMatchingSubCategories: "没有匹配的职位子类别",
    noMatchingPositions: "没有匹配的职位",
    noMatchingLanguages: "没有匹配的编程语言",
  },
  startModal: {
    title: "开始面试",
  },
} satisfies UiTextTree<typeof english>;
