export { getHost, DesktopHostUnavailableError, type BrindlowHost, type HostPlatform } from "./host";
export { isDesktopRuntime, isWindowsDesktop, isMacDesktop, desktopPlatform } from "./runtime";
export { invoke, listen, createChannel, type NativeEvent, type NativeChannel, type UnlistenFn, type CommandArgs } from "./bridge";
export { useNativeEvent } from "./use-native-event";
export * from "./framework-commands";
