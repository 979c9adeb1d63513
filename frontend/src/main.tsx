import "./styles/globals.css";
import { queryClient } from "@/app/query-client";
import { startApp } from "@/app/start-app";
import { applyWindowsTitlebarClass } from "@/features/window/windows-titlebar";
import { setupDates } from "@/lib/dates";
import { captureReferralCode } from "@/services/referral-capture";
import { captureAdvertisingChannel } from "@/startup/advertising-channel";
import { returnToLocalOriginIfRemote } from "@/startup/origin-guard";
import { applyStoredTheme } from "@/startup/theme";

// Start-up sequence of the page, in this order (the inline script of
// index.html has already applied the theme and the window opacity).
captureReferralCode();
applyStoredTheme();
applyWindowsTitlebarClass();
setupDates();
// A remote page inside the desktop window is sent back to the local origin;
// nothing else runs on the page that is leaving.
if (!returnToLocalOriginIfRemote()) {
  captureAdvertisingChannel();
  void startApp({ client: queryClient }).catch((error: unknown) => {
    console.error("启动失败:", error);
  });
}
