import { lazy, Suspense, type ComponentType, type LazyExoticComponent } from "react";
import { modalEntries } from "@/app/page-files";
import { useModals } from "@/components/ui";

const modalComponents: Record<string, LazyExoticComponent<ComponentType>> = Object.fromEntries(
  modalEntries().map((entry) => [entry.path, lazy(entry.load)]),
);

/** The modal route named by the history state's `modal`, on top of the current page. */
export function ModalOutlet() {
  const { current } = useModals();
  const Modal = current ? modalComponents[current] : undefined;
  if (!Modal) return null;
  return (
    <Suspense fallback={null}>
      <Modal />
    </Suspense>
  );
}
