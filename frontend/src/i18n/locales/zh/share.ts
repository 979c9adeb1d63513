import type { UiTextTree } from "../../types";
import type * as English from "../en/share";

/** 分享页与海报的文字。 */
export const share: UiTextTree<typeof English.share> = {
  title: "邀请好友",
  description: "分享你的专属链接，好友通过它注册即计入你的邀请。",
  shareInstructions: "你的邀请链接",
  copyLink: "复制链接",
  copySuccess: "链接已复制",
  copyFailed: "复制失败，请重试",
  linkUnavailable: "暂时无法生成你的邀请链接，请稍后重试或联系客服。",
  shareText: {
    title: "分享文案",
    description: "可以和链接一起发送的现成文案。",
    content: "我在用 Brindlow 准备面试：它能实时听面试、给出回答建议，还能帮我练习。用我的链接注册试试吧：\n{{link}}",
  },
  copyShareText: "复制文案",
  copyShareTextSuccess: "文案已复制",
  poster: {
    title: "分享海报",
    description: "下载海报，发到好友能看到的地方。",
    download: "下载海报",
    downloadSuccess: "海报已生成",
    downloadFailed: "海报生成失败，请重试",
    brand: "Brindlow",
    badge: "好友邀请",
    headline: "下一场面试，准备充分再出发",
    body: "Brindlow 在面试和笔试中实时聆听，给出回答建议，并在面试前陪你反复练习。",
    benefitTitle: "好友为什么在用",
    benefitText: "实时回答提示、简历诊断和模拟面试，一站搞定。",
    scanTitle: "扫码注册",
    scanTip: "打开手机相机，扫描二维码即可。",
  },
};

/** 桌面客户端下载页的文字。 */
export const clientDownload: UiTextTree<typeof English.clientDownload> = {
  title: "下载桌面客户端",
  loading: {
    error: "无法加载下载信息",
    fetchError: "获取下载信息失败，请稍后重试。",
    fetchFailed: "加载下载信息失败。",
  },
  downloadTitle: "Brindlow {{version}}",
  releaseDate: "发布于 {{date}}",
  updateContent: "更新内容",
  windows: "Windows",
  windowsDownload: "下载 Windows 版",
  windowsSupport: "Windows 10 与 11，64 位",
  noWindowsVersion: "暂无 Windows 版本。",
  macos: "macOS",
  macDownload: "下载 macOS 版",
  macSupport: "macOS 12 及以上，支持 Apple 芯片与 Intel",
  macComingSoon: "macOS 版即将推出。",
  support: "安装遇到问题？联系客服，我们来帮你。",
  whyClient: {
    title: "为什么使用桌面客户端",
    description: "部分功能需要在面试所用的电脑上运行。",
    screenshot: { title: "截图答题", description: "截取整个屏幕或一个区域，获取针对画面内容的回答。" },
    stability: { title: "稳定的音频", description: "直接收听会议声音和你的麦克风，不受浏览器限制。" },
    notifications: { title: "随时可用", description: "置顶、托盘和快捷键，工作时随手可及。" },
    privacy: { title: "隐私", description: "窗口可以不出现在屏幕共享和截屏中。" },
  },
  installation: {
    title: "安装步骤",
    description: "几步即可完成。",
    windows: {
      title: "Windows",
      step1: { title: "下载", description: "点击上方按钮下载安装程序。" },
      step2: { title: "运行安装程序", description: "打开下载的文件，并允许它进行更改。" },
      step3: { title: "按提示操作", description: "选择安装位置并完成安装。" },
      step4: { title: "启动 Brindlow", description: "从开始菜单打开 Brindlow 并登录。" },
    },
    macos: {
      title: "macOS",
      step1: { title: "下载", description: "点击上方按钮下载磁盘映像。" },
      step2: { title: "打开磁盘映像", description: "双击下载的文件。" },
      step3: { title: "拖入应用程序", description: "把 Brindlow 拖到“应用程序”文件夹。" },
      step4: { title: "启动 Brindlow", description: "打开 Brindlow，并在提示时允许麦克风和屏幕录制。" },
    },
    tips: {
      title: "提示",
      content: "如果系统对下载发出提醒，请选择保留：安装程序来自我们自己的发布目录。",
    },
    afterInstall: "安装后用同一账号登录，即可看到你的简历和记录。",
  },
};
