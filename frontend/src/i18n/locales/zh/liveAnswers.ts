import type { liveAnswersCommon as englishCommon, liveAnswersInterfaceText as englishInterfaceText, liveAnswersInterview as englishInterview } from "../en/liveAnswers";
import type { UiTextTree } from "../../types";

export const liveAnswersInterview = {
  input: {
    placeholder: "输入问题，按回车发送",
    send: "发送",
  },
  answerNow: "立即回答",
  fastResponse: {
    label: "极速回答",
  },
  errors: {
    messageUpdateFailed: "更新回答失败",
  },
  detail: {
    identifying: "识别中...",
    interviewer: "面试官",
    candidate: "候选人",
    collectedImage: "已收集，待多图提问",
    emptyAnswer: "这个问题没有返回回答。",
    thinking: "思考中",
    clickToCollapse: "点击收起",
    clickToExpand: "点击展开",
    aiAssistant: "AI 助手回答",
    aiThinking: "AI 正在思考...",
    copySuccess: "回答已复制",
    copyFailed: "复制失败",
    parseSSEError: "解析流式回答事件失败",
    visionProgress: {
      uploading: "正在上传截图...",
      aiThinking: "AI 正在识别截图...",
    },
    toolTrace: {
      tools: {
        web_search: "联网搜索",
        image_process: "图片处理",
        calculator: "计算器",
        code_interpreter: "代码解释器",
        knowledge_recall: "知识库",
      },
      status: {
        in_progress: "进行中",
        completed: "已完成",
        failed: "失败",
        skipped: "已跳过",
      },
      summary: {
        web_search: {
          in_progress: "正在联网搜索",
          failed: "联网搜索失败",
          skipped: "已跳过联网搜索",
          completed: "已联网搜索",
          completedWithCount: "已搜索 {{count}} 个来源",
        },
        image_process: {
          in_progress: "正在处理图片",
          failed: "图片处理失败",
          skipped: "已跳过图片处理",
          completed: "已处理图片",
          completedWithCount: "已处理 {{count}} 张图片",
        },
        calculator: {
          in_progress: "正在计算",
          failed: "计算失败",
          skipped: "已跳过计算",
          completed: "已计算",
        },
        code_interpreter: {
          in_progress: "正在运行代码",
          failed: "代码运行失败",
          skipped: "已跳过代码运行",
          completedWithCount: "已运行代码 {{count}} 次",
        },
        knowledge_recall: {
          in_progress: "正在检索知识库",
          failed: "知识库检索失败",
          skipped: "已跳过知识库检索",
          completed: "已检索知识库",
        },
      },
      stages: {
        started: "已开始",
        searching: "搜索中",
        reading: "阅读来源中",
        calculating: "计算中",
        processing: "处理中",
        recalling: "检索知识中",
        completed: "已完成",
        failed: "失败",
        skipped: "已跳过",
      },
      imageCount: "图片：{{count}}",
      imageActions: "图片操作",
      imageIndex: "第 {{index}} 张",
      imageActionTypes: {
        process: "处理",
        crop: "裁剪",
        rotate: "旋转",
        scale: "缩放",
        zoom: "放大",
        draw_line: "画线",
        annotate: "标注",
        enhance: "增强",
      },
      imageActionDetails: {
        bbox: "区域 {{bbox}}",
        crop: "已裁剪",
        degree: "旋转 {{degree}}°",
        scale: "缩放 ×{{scale}}",
        points: "坐标 {{points}}",
        drawLine: "已画线",
      },
      knowledgeItems: "知识条目",
      sources: "来源",
      untitledSource: "无标题来源",
      imagePreviewLoading: "图片加载中...",
      imagePreviewUnavailable: "图片不可用",
      code: {
        execution: "第 {{count}} 次运行",
        source: "代码",
        output: "输出",
        noOutput: "无输出",
        truncated: "输出已截断",
        noDetails: "没有运行详情",
        stages: {
          queued: "排队中",
          running: "正在运行代码",
          result: "结果已生成",
          completed: "已完成",
          failed: "失败",
        },
        status: {
          queued: "排队中",
          running: "运行中",
          in_progress: "运行中",
          completed: "已完成",
          failed: "失败",
          incomplete: "未完成",
          cancelled: "已取消",
        },
      },
    },
  },
} satisfies UiTextTree<typeof englishInterview>;

export const liveAnswersCommon = {
  copy: "复制",
  copied: "已复制",
  copyFailed: "复制失败，请手动选择内容复制",
} satisfies UiTextTree<typeof englishCommon>;

export const liveAnswersInterfaceText = {
  unexpectedError: "出现问题，请重试。",
  requestFailed: "请求失败，请稍后重试",
} satisfies UiTextTree<typeof englishInterfaceText>;
