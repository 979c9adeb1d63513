export {
  AudioCaptureService,
  nativeAudioChunkBytes,
  audioContextResumeTimeoutMs,
  defaultBrowserAudioEnvironment,
  type AudioCaptureEvents,
  type BrowserAudioEnvironment,
  type CaptureMode,
  type CaptureStartOptions,
  type NativeAudioData,
  type NativeAudioError,
  type NativeAudioSource,
} from "./audio-capture-service";
export { startCaptureAndWait, captureStartTimeoutMs } from "./start-capture-and-wait";
export { useAudioCapture, type AudioCaptureCallbacks, type AudioCaptureControls } from "./use-audio-capture";
export {
  useAudioDevices,
  browserMicrophones,
  type AudioDeviceInfo,
  type AudioDeviceLists,
  type AudioDevicesState,
  type BrowserAudioDevice,
} from "./use-audio-devices";
export { EventEmitter, type EventListener } from "./event-emitter";
