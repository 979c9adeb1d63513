export const interview = {
  loading: "Loading...",
  startModal: {
    title: "Start Interview",
  },
};
