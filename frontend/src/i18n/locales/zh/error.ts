import type { error as english } from "../en/error";
import type { UiTextTree } from "../../types";

export const error = {
  title: "出错了",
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
  boundary: {
    title: "页面似乎崩溃了",
    description: "该页面出现异常，如有问题可扫描下方二维码联系客服",
    reasonLabel: "原因：",
    suggestionLabel: "建议：",
    retry: "重试",
    goHome: "返回首页",
    qrCodeAlt: "客服二维码",
    qrCodeHint: "扫描二维码联系客服",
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
      title: "本题暂未生成答案",
      reason: "本次思考已达到处理上限。",
      suggestion: "请重新截取这道题后再试。",
    },
    "1101": {
      title: "场景ID为空",
      reason: "登录场景信息缺失",
      suggestion: "请重新登录",
    },
    "1102": {
      title: "场景不存在",
      reason: "登录场景无效",
      suggestion: "请重新登录",
    },
    "1103": {
      title: "保存二维码失败",
      reason: "无法保存登录二维码",
      suggestion: "请刷新页面重试",
    },
    "1104": {
      title: "票据创建失败",
      reason: "无法创建登录票据",
      suggestion: "请刷新页面重试",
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
    "1108": {
      title: "密码过短",
      reason: "新密码长度不符合要求",
      suggestion: "请设置至少6位字符的密码",
    },
    "1109": {
      title: "用户未找到",
      reason: "用户账户不存在",
      suggestion: "请检查账户信息或联系客服",
    },
    "1110": {
      title: "密码错误",
      reason: "输入的密码不正确",
      suggestion: "请检查密码后重试",
    },
    "1111": {
      title: "手机号授权失败",
      reason: "无法验证你的手机号",
      suggestion: "请重试或使用其他登录方式",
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
    "1204": {
      title: "头像获取失败",
      reason: "无法加载头像图片",
      suggestion: "请稍后重试",
    },
    "1205": {
      title: "头像格式不合法",
      reason: "上传的头像格式不支持",
      suggestion: "请上传 JPG、PNG 或 GIF 格式的图片",
    },
    "1206": {
      title: "文件过大",
      reason: "上传的文件超过大小限制",
      suggestion: "请上传小于 5MB 的文件",
    },
    "1207": {
      title: "头像保存失败",
      reason: "无法保存上传的头像",
      suggestion: "请稍后重试",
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
    "1213": {
      title: "会话进行中",
      reason: "您已有正在进行的会话",
      suggestion: "请先完成或结束当前会话",
    },
    "1214": {
      title: "操作过于频繁",
      reason: "您的操作频率过高，请稍后再试",
      suggestion: "请等待几秒后重试",
    },
    "1215": {
      title: "每日使用量已超限",
      reason: "您今日的使用量已达到上限",
      suggestion: "请明天再继续使用，届时使用量将重新计算",
    },
    "1301": {
      title: "记录已超时",
      reason: "该记录已过期或超时",
      suggestion: "请创建新的记录",
    },
    "1302": {
      title: "记录不在进行中",
      reason: "该记录已结束或未开始",
      suggestion: "请检查记录状态",
    },
  },
} satisfies UiTextTree<typeof english>;
