export const mobileTabs = {
  home: "Home",
  copilot: "Assistant",
  me: "Me",
};
