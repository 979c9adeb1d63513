/**
 * A recognition language as the language select shows it: the flag of the
 * code's country and the label. The flags are the flag-icons package's SVG
 * files, each built as an asset file of its own (vite.config.ts keeps them out
 * of the bundle), so a flag is fetched only when a select shows it.
 */
import cn from "flag-icons/flags/4x3/cn.svg";
import de from "flag-icons/flags/4x3/de.svg";
import fr from "flag-icons/flags/4x3/fr.svg";
import it from "flag-icons/flags/4x3/it.svg";
import jp from "flag-icons/flags/4x3/jp.svg";
import kr from "flag-icons/flags/4x3/kr.svg";
import mx from "flag-icons/flags/4x3/mx.svg";
import nl from "flag-icons/flags/4x3/nl.svg";
import ru from "flag-icons/flags/4x3/ru.svg";
import us from "flag-icons/flags/4x3/us.svg";
import type { recognitionLanguageCodes } from "./recognition-languages";

/** The flag of each allowed code's country (Cantonese's code names China). */
export const recognitionLanguageFlags: Readonly<Record<(typeof recognitionLanguageCodes)[number], string>> = {
  "zh-CN": cn,
  "en-US": us,
  "yue-CN": cn,
  "ja-JP": jp,
  "ko-KR": kr,
  "fr-FR": fr,
  "de-DE": de,
  "ru-RU": ru,
  "it-IT": it,
  "es-MX": mx,
  "nl-NL": nl,
};

export function RecognitionLanguageLabel({ code, label }: { code: string; label: string }) {
  const flag = (recognitionLanguageFlags as Readonly<Record<string, string>>)[code];
  return (
    <span className="inline-flex items-center gap-2" data-slot="recognition-language-label">
      {/* The label beside it names the language: the flag is decoration. */}
      {flag && <img src={flag} alt="" width={20} height={15} className="h-[15px] w-5 shrink-0 rounded-[2px] object-cover" data-flag={code} />}
      <span>{label}</span>
    </span>
  );
}
