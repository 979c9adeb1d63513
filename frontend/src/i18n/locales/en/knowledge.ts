export const knowledge = {
  createGroup: "New Knowledge Group",
};
