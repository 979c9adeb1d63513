/**
 * `TranslationLanguageFields`: the start form's two pickers for the target
 * language of questions and of answers, as fields of the surrounding form
 * (inside the kit's `Form`, whose values hold both). "" stands for no
 * translation.
 */
import { useFormContext } from "react-hook-form";
import { useTranslation } from "react-i18next";
import { FormDescription, FormField, FormItem, FormLabel, FormSelect } from "@/components/ui";
import { uiKey } from "@/i18n";
import { translationLanguageCodes, translationLanguageLabels } from "@/features/translation/translation-languages";
import type { TranslationLanguageSettings } from "./translation-capability";

export interface TranslationLanguageFieldsProps {
  disabled?: boolean;
  triggerClassName?: string;
}

const fields = [
  { key: "question_translation_language", label: uiKey("interview.translation.question"), description: uiKey("interview.translation.questionDescription") },
  { key: "answer_translation_language", label: uiKey("interview.translation.answer"), description: uiKey("interview.translation.answerDescription") },
] as const;

export function TranslationLanguageFields({ disabled, triggerClassName }: TranslationLanguageFieldsProps) {
  const { t } = useTranslation();
  const { control } = useFormContext<TranslationLanguageSettings>();
  const choices = translationLanguageCodes.map((code) => ({ value: code, label: t(translationLanguageLabels[code]) }));
  return (
    <>
      {fields.map((entry) => (
        <FormField
          key={entry.key}
          control={control}
          name={entry.key}
          render={({ field }) => (
            <FormItem className="gap-1">
              <FormLabel>{t(entry.label)}</FormLabel>
              <FormSelect
                value={field.value}
                onChange={field.onChange}
                none={t("interview.translation.none")}
                choices={choices}
                disabled={disabled}
                triggerClassName={triggerClassName}
              />
              <FormDescription className="text-xs">{t(entry.description)}</FormDescription>
            </FormItem>
          )}
        />
      ))}
    </>
  );
}
