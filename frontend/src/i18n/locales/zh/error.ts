import type { error as english } from "../en/error";
import type { UiTextTree } from "../../types";

export const error = {
  unknown: {
    title: "未知错误",
    reason: "发生了一个未知的错误",
    suggestion: "请稍后重试，如果问题持续存在，请联系客服",
  },
  network: {
    title: "网络错误",
    reason: "无法连接到服务器",
    suggestion: "请检查您的网络连接，然后重试",
  },
  timeout: {
    title: "请求超时",
    reason: "服务器响应时间过长",
    suggestion: "请稍后重试，或检查网络连接",
  },
  codes: {
    "1001": {
      title: "参数错误",
      reason: "提交的数据格式不正确或缺少必要信息",
      suggestion: "请检查输入内容，确保所有必填项都已填写",
    },
    "1002": {
      title: "数据库异常",
      reason: "服务器数据库出现问题",
      suggestion: "请稍后重试，如果问题持续存在，请联系客服",
    },
    "1003": {
      title: "记录未找到",
      reason: "您要查找的内容不存在或已被删除",
      suggestion: "请返回上一页或刷新页面重试",
    },
    "1004": {
      title: "数据解析失败",
      reason: "服务器无法处理提交的数据",
      suggestion: "请检查输入内容格式，然后重试",
    },
    "1005": {
      title: "系统异常",
      reason: "服务器内部出现错误",
      suggestion: "请稍后重试，如果问题持续存在，请联系客服",
    },
    "1006": {
      title: "数据转换失败",
      reason: "服务器无法处理您的请求",
      suggestion: "请稍后重试",
    },
    "1007": {
      title: "AI模型异常",
      reason: "AI服务暂时不可用",
      suggestion: "请稍后重试，如果问题持续存在，请联系客服",
    },
    "1008": {
      title: "本题未生成回答",
      reason: "本次推理已达到上限。",
      suggestion: "请重新捕获该问题后重试。",
    },
    "1105": {
      title: "校验码为空",
      reason: "未输入验证码",
      suggestion: "请输入验证码后重试",
    },
    "1106": {
      title: "校验码错误",
      reason: "输入的验证码不正确",
      suggestion: "请检查验证码后重试",
    },
    "1107": {
      title: "未登录",
      reason: "您的登录已过期或未登录",
      suggestion: "请重新登录",
    },
    "1109": {
      title: "用户未找到",
      reason: "用户账户不存在",
      suggestion: "请检查账户信息或联系客服",
    },
    "1201": {
      title: "用户创建失败",
      reason: "无法创建新用户账户",
      suggestion: "请稍后重试，或联系客服",
    },
    "1202": {
      title: "登录凭证生成失败",
      reason: "无法生成登录凭证",
      suggestion: "请重新登录",
    },
    "1208": {
      title: "登录失败",
      reason: "登录过程中出现错误",
      suggestion: "请检查账户信息后重试",
    },
    "1210": {
      title: "未授权",
      reason: "您没有权限执行此操作",
      suggestion: "请检查您的账户权限或联系客服",
    },
    "1211": {
      title: "禁止访问",
      reason: "您没有权限访问此资源",
      suggestion: "请检查您的账户权限",
    },
    "1212": {
      title: "内部错误",
      reason: "服务器内部出现错误",
      suggestion: "请稍后重试，如果问题持续存在，请联系客服",
    },
    "1214": {
      title: "操作过于频繁",
      reason: "您的操作频率过高，请稍后再试",
      suggestion: "请等待几秒后重试",
    },
  },
} satisfies UiTextTree<typeof english>;
