/**
 * What a route shows while its page is not built yet: the page's title and
 * a plain notice. Each page file that uses it is replaced by its real page
 * in a later change.
 */
import { ConstructionIcon } from "lucide-react";
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { useLocation } from "react-router";
import { Button, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle, EmptyState, PageContainer, PageHeader, useModals } from "@/components/ui";
import { isWrittenTestSession } from "./mobile-shell-rules";
import { pageTitleFor, pageTitleText } from "./page-titles";

export const NOT_BUILT_NOTICE = "This page is not built yet.";

/** `route` names the route whose page this stands for. */
export function PlaceholderPage({ route, children }: { route: string; children?: ReactNode }) {
  const { t } = useTranslation();
  const location = useLocation();
  const title = pageTitleText(pageTitleFor(location.pathname, isWrittenTestSession(location.pathname, location.search)), t);
  return (
    <PageContainer data-slot="placeholder-page" data-route={route}>
      <PageHeader title={title} icon={<ConstructionIcon />} />
      <EmptyState icon={<ConstructionIcon />} title={NOT_BUILT_NOTICE} description={`${location.pathname} is part of the shell, but its page comes later.`} />
      {children}
    </PageContainer>
  );
}

/** A modal route whose dialog is not built yet. */
export function PlaceholderModal({ name }: { name: string }) {
  const modals = useModals();
  return (
    <Dialog open onOpenChange={(open) => !open && modals.close()}>
      <DialogContent data-slot="placeholder-modal">
        <DialogHeader>
          <DialogTitle>{name}</DialogTitle>
          <DialogDescription>This dialog is not built yet.</DialogDescription>
        </DialogHeader>
        <DialogFooter>
          <Button type="button" variant="outline" onClick={() => modals.close()}>
            Close
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
