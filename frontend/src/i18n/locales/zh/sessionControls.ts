import type { UiTextTree } from "../../types";
import type { sessionControlsInterview as en } from "../en/sessionControls";

export const sessionControlsInterview = {
  codeInterpreterEnabledNotice: "已开启代码解释器，同时开启了深度思考并关闭了计算器",
  fastResponse: {
    unavailable: "极速回答暂不可用，请稍后重试",
  },
} satisfies UiTextTree<typeof en>;
