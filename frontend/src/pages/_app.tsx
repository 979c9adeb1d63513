import { AppLayout } from "@/app/shell/app-layout";

/** The layout of every route. */
export default AppLayout;
