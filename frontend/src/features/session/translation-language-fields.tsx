/**
 * `TranslationLanguageFields`: the start form's two pickers for the target
 * language of questions and of answers. "none" stands for no translation and
 * is stored as "".
 */
import { useTranslation } from "react-i18next";
import { Label, mergeClassNames } from "@/components/ui";
import { uiKey } from "@/i18n";
import { translationLanguageCodes, translationLanguageLabels, type TranslationLanguageSettings } from "./translation-capability";

export interface TranslationLanguageFieldsProps {
  value: TranslationLanguageSettings;
  onChange(value: TranslationLanguageSettings): void;
  disabled?: boolean;
  triggerClassName?: string;
}

const fields = [
  { key: "question_translation_language", id: "start-question-translation", label: uiKey("interview.translation.question"), description: uiKey("interview.translation.questionDescription") },
  { key: "answer_translation_language", id: "start-answer-translation", label: uiKey("interview.translation.answer"), description: uiKey("interview.translation.answerDescription") },
] as const;

export function TranslationLanguageFields({ value, onChange, disabled, triggerClassName }: TranslationLanguageFieldsProps) {
  const { t } = useTranslation();
  return (
    <>
      {fields.map((field) => (
        <div key={field.key} className="space-y-1">
          <Label htmlFor={field.id}>{t(field.label)}</Label>
          <select
            id={field.id}
            disabled={disabled}
            className={mergeClassNames("h-9 w-full rounded-md border border-input bg-transparent px-2 text-sm", triggerClassName)}
            value={value[field.key] === "" ? "none" : value[field.key]}
            onChange={(event) => onChange({ ...value, [field.key]: event.target.value === "none" ? "" : event.target.value })}
          >
            <option value="none">{t("interview.translation.none")}</option>
            {translationLanguageCodes.map((code) => (
              <option key={code} value={code}>
                {t(translationLanguageLabels[code])}
              </option>
            ))}
          </select>
          <p className="text-xs text-muted-foreground">{t(field.description)}</p>
        </div>
      ))}
    </>
  );
}
