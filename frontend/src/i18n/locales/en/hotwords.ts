export const hotwords = {
  dialog: {
    createTitle: "New Hot Word List",
  },
};
