/**
 * The list page that the knowledge base and the hot-word libraries share:
 * the sign-in prompt for a guest, the list's loading, failure and empty
 * states, the grid of cards that open their collection, the creation (a
 * dialog, or on a narrow web screen the collection's creation page) and the
 * confirmed deletion. The features give the query, the texts, the search and
 * each card's content.
 */
import type { UseQueryResult } from "@tanstack/react-query";
import { useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { useLocation, useNavigate as useRouterNavigate } from "react-router";
import { toast } from "sonner";
import { ConfirmDeleteDialog } from "@/components/confirm-delete-dialog";
import { isMobileWebViewport } from "@/router/mobile-shell-rules";
import { ListPageHeader, type ListPageHeaderProps } from "@/components/list-page-header";
import { Button, Dialog, DialogContent, DialogHeader, DialogTitle, EmptyState, PageContainer, Skeleton } from "@/components/ui";
import { useAuth } from "@/features/auth/auth-context";
import { SignInRequiredState } from "@/features/auth/sign-in-dialog";
import { displayErrorMessage } from "@/services/error-messages";

/** Keeps the mobile shell's "hideBottomTab" marker of the current address on a link. */
export function withBottomTabMarker(path: string, search: string): string {
  return new URLSearchParams(search).get("hideBottomTab") === "true" ? `${path}?hideBottomTab=true` : path;
}

export interface Collection {
  id: number;
  group_name: string;
}

/** What a card may ask of the page; each asks for a sign-in first when the user has none. */
export interface CollectionCardActions {
  remove(): void;
  /** Runs the action for a signed-in user, else asks for a sign-in. */
  signedIn(action: () => void): void;
}

export interface CollectionListPageProps<T extends Collection> extends Pick<ListPageHeaderProps, "icon" | "title" | "description" | "search" | "children"> {
  /** The collections' address ("/knowledge", "/hotwords"): each one's page, and `<base>/create` for the narrow creation page. */
  basePath: string;
  /** Also the create button's label and the creation dialog's title. */
  createLabel: string;
  collections: UseQueryResult<T[]>;
  /** The collections to show (searched, sorted). */
  shown: readonly T[];
  /** Shown instead of the grid when it gives something (none at all, none found); `startCreate` is the create button's action. */
  empty?(startCreate: () => void): ReactNode;
  /** The grid's accessible name. */
  listLabel: string;
  /** The cards' `data-slot`. */
  cardSlot: string;
  loadFailed: string;
  retry: string;
  /** One card's content (title row, figures), with its actions. */
  card(collection: T, actions: CollectionCardActions): ReactNode;
  /** The creation form; `onCreated` opens the new collection. */
  createForm(props: { onCancel(): void; onCreated(id: number): void }): ReactNode;
  deletion: {
    title: string;
    /** The confirmation's text for the collection's name. */
    description(name: string): string;
    /** The toast of a failed deletion without the service's own message. */
    failed: string;
    pending: boolean;
    remove(collection: T): Promise<unknown>;
  };
  /** Further dialogs of the page (a rename …). */
  dialogs?: ReactNode;
}

export function CollectionListPage<T extends Collection>(props: CollectionListPageProps<T>) {
  const { t } = useTranslation();
  const { isAuthenticated, isLoading, requestLogin } = useAuth();
  const navigate = useRouterNavigate();
  const location = useLocation();
  const [creating, setCreating] = useState(false);
  const [deleting, setDeleting] = useState<T | null>(null);
  const { collections, deletion } = props;

  const open = (id: number) => void navigate(withBottomTabMarker(`${props.basePath}/${id}`, location.search));
  const signedIn = (action: () => void) => (isAuthenticated ? action() : requestLogin());
  const startCreate = () =>
    signedIn(() => {
      if (isMobileWebViewport()) void navigate(`${props.basePath}/create?hideBottomTab=true`);
      else setCreating(true);
    });
  const confirmDelete = async () => {
    if (!deleting) return;
    try {
      await deletion.remove(deleting);
      setDeleting(null);
    } catch (error) {
      toast.error(displayErrorMessage(error) ?? deletion.failed);
    }
  };

  const empty = props.empty?.(startCreate);
  let body: ReactNode;
  if (!isAuthenticated && !isLoading) body = <SignInRequiredState title={t("auth.loginRequired")} description={t("auth.loginDescription")} actionLabel={t("auth.loginAction")} />;
  else if (collections.isLoading || isLoading) body = <Skeleton className="h-40 w-full" />;
  else if (collections.isError) body = <EmptyState title={props.loadFailed} action={<Button onClick={() => void collections.refetch()}>{props.retry}</Button>} />;
  else if (empty) body = empty;
  else
    body = (
      <ul className="grid gap-3 sm:grid-cols-2 xl:grid-cols-3" aria-label={props.listLabel}>
        {props.shown.map((collection) => (
          <li key={collection.id}>
            <div
              role="link"
              tabIndex={0}
              aria-label={collection.group_name}
              data-slot={props.cardSlot}
              onClick={() => open(collection.id)}
              onKeyDown={(e) => {
                // The card's own buttons keep their keys.
                if (e.target === e.currentTarget && (e.key === "Enter" || e.key === " ")) {
                  e.preventDefault();
                  open(collection.id);
                }
              }}
              className="flex h-full cursor-pointer flex-col gap-2 rounded-xl border bg-card p-4 text-card-foreground hover:border-primary/50 focus-visible:ring-[3px] focus-visible:ring-ring/50 focus-visible:outline-none"
            >
              {props.card(collection, { remove: () => signedIn(() => setDeleting(collection)), signedIn })}
            </div>
          </li>
        ))}
      </ul>
    );

  return (
    <PageContainer>
      <ListPageHeader icon={props.icon} title={props.title} description={props.description} createLabel={props.createLabel} onCreate={startCreate} search={props.search}>
        {props.children}
      </ListPageHeader>
      {body}
      <Dialog open={creating} onOpenChange={setCreating}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>{props.createLabel}</DialogTitle>
          </DialogHeader>
          {creating &&
            props.createForm({
              onCancel: () => setCreating(false),
              onCreated: (id) => {
                setCreating(false);
                open(id);
              },
            })}
        </DialogContent>
      </Dialog>
      {props.dialogs}
      <ConfirmDeleteDialog
        open={deleting !== null}
        onCancel={() => setDeleting(null)}
        title={deletion.title}
        description={deletion.description(deleting?.group_name ?? "")}
        pending={deletion.pending}
        onConfirm={confirmDelete}
      />
    </PageContainer>
  );
}
