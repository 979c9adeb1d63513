export const resume = {
  prediction: {
    title: "Question Prediction",
  },
  diagnosis: {
    title: "Resume Diagnosis",
    history: {
      dialogTitle: "Diagnosis History",
    },
    historyDetail: {
      title: "Diagnosis Details",
    },
  },
};
