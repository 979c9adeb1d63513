import { AppLayout } from "@/components/layout/app-layout";

/** The layout of every route. */
export default AppLayout;
