import { HomeIcon, MoonIcon, SunIcon } from "lucide-react";
import { useTranslation } from "react-i18next";
import { LanguageSwitcher } from "@/components/language-switcher";
import { useAppTheme } from "@/components/theme/app-theme-provider";
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
  AlertDialogTrigger,
  Badge,
  Button,
  Card,
  CardContent,
  CardDescription,
  CardHeader,
  CardTitle,
  Dialog,
  DialogClose,
  DialogContent,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  DialogTrigger,
  PageContainer,
  PageHeader,
  Progress,
  Skeleton,
  Slider,
} from "@/components/ui";
import type { AppTheme } from "@/startup/theme";
import { uiKey } from "@/i18n";

const THEME_CHOICES = [
  { theme: "light", label: uiKey("window.lightTheme"), Icon: SunIcon },
  { theme: "dark", label: uiKey("window.darkTheme"), Icon: MoonIcon },
] as const satisfies readonly { theme: AppTheme; label: string; Icon: unknown }[];

/**
 * What "/home" shows until the home page is built: a plain notice, the
 * language and theme choices (their place is the settings dialog, not built
 * yet either) and a sample of the interface kit.
 */
export function KitSamplePage() {
  const { t } = useTranslation();
  const { theme, setTheme } = useAppTheme();

  return (
    <PageContainer className="max-w-3xl">
      <PageHeader title={t("breadcrumbs.home")} icon={<HomeIcon />} />

      <p data-testid="not-built-notice" className="rounded-lg border border-dashed px-4 py-3 text-sm text-muted-foreground">
        The home page is not built yet. Until it is, this page offers the language and theme choices and a sample of the interface kit.
      </p>

      <Card data-testid="language-card">
        <CardHeader>
          <CardTitle>{t("common.language")}</CardTitle>
        </CardHeader>
        <CardContent>
          <LanguageSwitcher inline />
        </CardContent>
      </Card>

      <Card data-testid="theme-card">
        <CardHeader>
          <CardTitle>{t("window.appearance")}</CardTitle>
          <CardDescription>{t("window.appearanceDescription")}</CardDescription>
        </CardHeader>
        <CardContent>
          <div role="group" aria-label={t("window.appearance")} className="grid grid-cols-2 gap-2">
            {THEME_CHOICES.map(({ theme: choice, label, Icon }) => (
              <Button
                key={choice}
                type="button"
                size="sm"
                variant={theme === choice ? "default" : "outline"}
                aria-pressed={theme === choice}
                onClick={() => setTheme(choice)}
              >
                <Icon aria-hidden="true" />
                {t(label)}
              </Button>
            ))}
          </div>
        </CardContent>
      </Card>

      <Card data-testid="kit-card">
        <CardContent className="flex flex-col gap-6 pt-6">
          <div className="flex flex-wrap gap-2">
            <Dialog>
              <DialogTrigger asChild>
                <Button>{t("common.details")}</Button>
              </DialogTrigger>
              <DialogContent aria-describedby={undefined}>
                <DialogHeader>
                  <DialogTitle>{t("common.details")}</DialogTitle>
                </DialogHeader>
                <Progress value={60} />
                <DialogFooter>
                  <DialogClose asChild>
                    <Button variant="outline">{t("common.cancel")}</Button>
                  </DialogClose>
                  <DialogClose asChild>
                    <Button>{t("common.save")}</Button>
                  </DialogClose>
                </DialogFooter>
              </DialogContent>
            </Dialog>

            <AlertDialog>
              <AlertDialogTrigger asChild>
                <Button variant="destructive">{t("common.delete")}</Button>
              </AlertDialogTrigger>
              <AlertDialogContent aria-describedby={undefined}>
                <AlertDialogHeader>
                  <AlertDialogTitle>{t("common.confirmDelete")}</AlertDialogTitle>
                </AlertDialogHeader>
                <AlertDialogFooter>
                  <AlertDialogCancel>{t("common.cancel")}</AlertDialogCancel>
                  <AlertDialogAction>{t("common.delete")}</AlertDialogAction>
                </AlertDialogFooter>
              </AlertDialogContent>
            </AlertDialog>

            <Button variant="secondary">{t("common.save")}</Button>
            <Button variant="ghost">{t("common.cancel")}</Button>
          </div>

          <div className="flex flex-wrap items-center gap-2">
            <Badge>{t("common.loading")}</Badge>
            <Badge variant="secondary">{t("common.loading")}</Badge>
            <Badge variant="outline">{t("common.loading")}</Badge>
            <Badge variant="warning">{t("common.loading")}</Badge>
          </div>

          <Slider defaultValue={[40]} />
          <Progress value={60} />
          <div className="grid gap-2">
            <Skeleton className="h-4 w-3/4" />
            <Skeleton className="h-4 w-1/2" />
          </div>
        </CardContent>
      </Card>
    </PageContainer>
  );
}
