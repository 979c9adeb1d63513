export { SyncWebSocketClient, syncFailureTexts, type SyncClientConfig, type SyncTerminalReason } from "./sync-client";
export { sendSyncCommand, SYNC_COMMAND_PATH, type SyncCommandBody, type SyncCommandReply } from "./sync-command";
export { buildSyncViewerUrl, createSyncViewerLink, fetchShortToken, getWebSocketUrl, syncViewerUrl, missingShortTokenText } from "./sync-link";
export * from "./sync-messages";
