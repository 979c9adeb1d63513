import type { UiTextTree } from "../../types";
import type * as English from "../en/me";

/** “我的”页面的文字。 */
export const mePage: UiTextTree<typeof English.mePage> = {
  promotion: {
    title: "邀请好友，获得更多练习时长",
    primaryAction: "邀请好友",
  },
  personal: {
    recordsTitle: "我的记录",
    interviewRecords: "面试记录",
    interviewRecordsDescription: "面试中的问题和回答",
    writtenRecords: "笔试记录",
    writtenRecordsDescription: "笔试中的答案",
    mockRecords: "模拟面试",
    mockRecordsDescription: "练习记录和报告",
    resourcesTitle: "我的资料",
    resume: "简历",
    resumeDescription: "回答所依据的简历",
    hotwords: "热词",
    hotwordsDescription: "识别需要认识的词",
    knowledge: "知识库",
    knowledgeDescription: "你自己的笔记和答案",
  },
};
