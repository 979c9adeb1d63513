/** What the recognizer expects by default: interview questions for `make run`. */
export const defaultSentences: readonly string[] = [
  "What is a hash map?",
  "Tell me about your last project.",
  "What is the difference between a process and a thread?",
  "How do you handle conflict in a team?",
  "What are your greatest strengths?",
  "Why do you want to work here?",
  "Describe a difficult bug you fixed.",
  "How does garbage collection work?",
  "What is a binary search tree?",
  "Where do you see yourself in five years?",
];
