import type { UiTextTree } from "../../types";
import type * as English from "../en/records";

/** 面试记录列表、同步链接和删除对话框的文字。 */
export const recordList: UiTextTree<typeof English.recordList> = {
  statusLabel: "按状态筛选",
  statusAll: "全部",
  statusInProgress: "进行中",
  statusReady: "待开始",
  statusFinished: "已结束",
  sortLabel: "按开始时间排序",
  sortNewest: "最新在前",
  sortOldest: "最早在前",
  searchLabel: "搜索记录",
  searchPlaceholder: "搜索公司或职位",
  action: {
    continue: "继续",
    enter: "进入",
    details: "详情",
  },
  sync: {
    action: "同步",
    opening: "正在打开…",
    failed: "同步链接生成失败，请重试",
    title: "在其他设备上同步",
    description: "用手机扫码或打开链接，实时查看本场会话。",
    loading: "正在生成链接…",
    copy: "复制链接",
    copied: "链接已复制",
    copyFailed: "链接复制失败",
    open: "打开链接",
  },
  mobileWrittenTest: {
    downloadClient: "获取桌面客户端",
  },
  errorTitle: "记录加载失败",
  errorDescription: "请检查网络后重试。",
  retry: "重试",
  filteredEmptyTitle: "没有符合条件的记录",
  filteredEmptyDescription: "换个关键词或状态试试。",
  resetFilters: "清除筛选",
  refreshing: "正在刷新…",
  delete: {
    interviewTitle: "删除这条面试记录？",
    interviewDescription: "记录及其中的问题和回答将被永久删除。",
    writtenTestTitle: "删除这条笔试记录？",
    writtenTestDescription: "记录及其中的回答将被永久删除。",
    deleting: "正在删除…",
    success: "记录已删除",
    failed: "删除失败，请重试",
  },
};

export const recordsInterview: UiTextTree<typeof English.recordsInterview> = {
  title: "面试记录",
  description: "你用助手进行过的所有面试。",
  totalRecords: "共 {{count}} 条记录",
  empty: {
    title: "还没有面试记录",
    description: "开始一场面试后，记录会显示在这里。",
    startButton: "开始第一场面试",
  },
  table: {
    company: "公司",
    position: "职位",
    status: "状态",
    startTime: "开始时间",
    duration: "时长",
    actions: "操作",
  },
  status: {
    inProgress: "进行中",
    ready: "待开始",
    paused: "已暂停",
    finished: "已结束",
    deleted: "已删除",
  },
};

export const recordsWrittenTest: UiTextTree<typeof English.recordsWrittenTest> = {
  title: "笔试记录",
  description: "你用助手完成过的所有笔试和测评。",
  totalRecords: "共 {{count}} 场笔试",
  noRecords: "还没有笔试记录",
  startFirst: "开始第一场笔试",
  empty: {
    title: "还没有笔试记录",
    description: "开始一场笔试后，记录会显示在这里。",
    startButton: "开始第一场笔试",
  },
};

export const recordsCommon: UiTextTree<typeof English.recordsCommon> = {
  none: "无",
};

/** 浏览器页面复制或展示的桌面客户端链接文字。 */
export const desktopDownload: UiTextTree<typeof English.desktopDownload> = {
  windowsLabel: "Windows：",
  macLabel: "macOS：",
  unavailable: "暂未提供",
  copySuccess: "下载链接已复制，请在电脑上打开以获取桌面客户端",
  copyFailed: "链接复制失败，请在对话框中复制",
  fetchFailed: "获取下载链接失败，请重试",
  manualTitle: "获取桌面客户端",
  manualDescription: "在电脑上打开这个地址即可下载桌面客户端。",
  website: "下载页",
  windows: "Windows",
  mac: "macOS",
  copy: "复制",
  copySingleSuccess: "{{platform}} 链接已复制",
};
