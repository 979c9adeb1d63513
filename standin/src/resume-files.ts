// Text of uploaded resumes (PDF through PDF.js, DOCX through mammoth) and
// the stand-in's "parsing model": labelled lines of that text become the
// fields of a resume draft.

import { readPdfLines } from "./office-files.js";

export class UnreadableFile extends Error {}

/** The text lines of a PDF or DOCX file. */
export async function extractResumeText(data: Buffer, extension: string): Promise<string[]> {
  if (extension === "pdf") {
    try {
      return await readPdfLines(data);
    } catch (error) {
      throw new UnreadableFile(`The PDF file could not be read: ${(error as Error).message}`);
    }
  }
  if (extension === "docx") {
    const mammoth = (await import("mammoth")).default;
    try {
      const { value } = await mammoth.extractRawText({ buffer: data });
      return value.split("\n").map((l) => l.trim()).filter(Boolean);
    } catch (error) {
      throw new UnreadableFile(`The DOCX file could not be read: ${(error as Error).message}`);
    }
  }
  throw new UnreadableFile(`Files of type .${extension} cannot be read by the stand-in`);
}

export interface ResumeDraft {
  name: string;
  education: { school: string; major: string; degree: string }[];
  work_experience: string[];
  project_experience: string[];
}

const labels: { pattern: RegExp; field: "name" | "education" | "work" | "project" }[] = [
  { pattern: /^(?:name|姓名)\s*[:：]\s*/iu, field: "name" },
  { pattern: /^(?:education|教育经历)\s*[:：]\s*/iu, field: "education" },
  { pattern: /^(?:work|工作经历)\s*[:：]\s*/iu, field: "work" },
  { pattern: /^(?:project|项目经历)\s*[:：]\s*/iu, field: "project" },
];

/**
 * The draft of labelled lines: "Name: …", "Education: school, major,
 * degree", "Work: …" and "Project: …" (or their Chinese labels). An
 * unlabelled line continues the entry above it.
 */
export function draftFromLines(lines: string[]): ResumeDraft {
  const draft: ResumeDraft = { name: "", education: [], work_experience: [], project_experience: [] };
  let last: string[] | null = null;
  for (const line of lines) {
    const label = labels.find((l) => l.pattern.test(line));
    if (!label) {
      if (last && last.length > 0) last[last.length - 1] = `${last[last.length - 1]} ${line}`;
      continue;
    }
    const value = line.replace(label.pattern, "").trim();
    if (label.field === "name") {
      draft.name = value;
      last = null;
    } else if (label.field === "education") {
      const [school = "", major = "", degree = ""] = value.split(/\s*[,，]\s*/u);
      draft.education.push({ school, major, degree });
      last = null;
    } else {
      last = label.field === "work" ? draft.work_experience : draft.project_experience;
      last.push(value);
    }
  }
  return draft;
}
