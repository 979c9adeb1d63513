import { CheckIcon } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import type { UiLanguage } from "@/i18n";
import { Button } from "./ui/button";
import { mergeClassNames } from "./ui/merge-class-names";
import { Popover, PopoverContent, PopoverTrigger } from "./ui/popover";

interface LanguageOption {
  code: UiLanguage;
  label: string;
  flag: string;
}

// The language names are shown in their own language, whatever the interface language.
const LANGUAGE_OPTIONS: readonly LanguageOption[] = [
  { code: "zh", label: "中文", flag: "🇨🇳" },
  { code: "en", label: "English", flag: "🇺🇸" },
];

export interface LanguageSwitcherProps {
  className?: string;
  /** Where the floating form sits. */
  position?: "top-right" | "bottom-left";
  /** Two buttons side by side instead of a floating button with a popover. */
  inline?: boolean;
}

export function LanguageSwitcher({ className, position = "top-right", inline = false }: LanguageSwitcherProps) {
  const { t, i18n } = useTranslation();
  const [open, setOpen] = useState(false);
  const current = LANGUAGE_OPTIONS.find((option) => option.code === i18n.language) ?? LANGUAGE_OPTIONS[0]!;

  const choose = (code: UiLanguage) => {
    setOpen(false);
    void i18n.changeLanguage(code);
  };

  if (inline) {
    return (
      <div role="group" aria-label={t("common.language")} data-slot="language-switcher" className={mergeClassNames("grid grid-cols-2 gap-2", className)}>
        {LANGUAGE_OPTIONS.map((option) => {
          const selected = option.code === current.code;
          return (
            <Button
              key={option.code}
              type="button"
              size="sm"
              variant={selected ? "default" : "outline"}
              aria-pressed={selected}
              data-language={option.code}
              onClick={() => choose(option.code)}
            >
              <span aria-hidden="true">{option.flag}</span>
              <span>{option.label}</span>
              {selected && <CheckIcon aria-hidden="true" />}
            </Button>
          );
        })}
      </div>
    );
  }

  const topRight = position === "top-right";
  return (
    <div
      data-slot="language-switcher"
      className={mergeClassNames("fixed z-40", topRight ? "top-[calc(var(--app-titlebar-height)+1rem)] right-4" : "bottom-4 left-4", className)}
    >
      <Popover open={open} onOpenChange={setOpen}>
        <PopoverTrigger asChild>
          <Button type="button" variant="outline" size="sm" aria-label={t("common.language")}>
            <span aria-hidden="true">{current.flag}</span>
            <span>{current.code.toUpperCase()}</span>
          </Button>
        </PopoverTrigger>
        <PopoverContent align={topRight ? "end" : "start"} className="w-44 p-1">
          <div role="group" aria-label={t("common.language")} className="grid gap-1">
            {LANGUAGE_OPTIONS.map((option) => {
              const selected = option.code === current.code;
              return (
                <button
                  key={option.code}
                  type="button"
                  aria-pressed={selected}
                  data-language={option.code}
                  onClick={() => choose(option.code)}
                  className={mergeClassNames(
                    "flex min-h-11 w-full items-center gap-2 rounded-sm px-2 text-left text-sm outline-none hover:bg-accent focus-visible:bg-accent md:min-h-8",
                    selected && "bg-accent font-medium text-accent-foreground",
                  )}
                >
                  <span aria-hidden="true">{option.flag}</span>
                  <span className="flex-1">{option.label}</span>
                  {selected && <CheckIcon aria-hidden="true" className="size-4" />}
                </button>
              );
            })}
          </div>
        </PopoverContent>
      </Popover>
    </div>
  );
}
