/**
 * The interviewer's looping, muted video beside the conversation. The file
 * is read into memory and played from a blob: address (the desktop host's
 * web view plays no media straight from the application's own scheme). It
 * starts on load (a start the browser aborts is ignored) and, if it is
 * paused, again at the first click anywhere on the page.
 */
import { useEffect, useRef, useState } from "react";
import videoUrl from "@/assets/mock_inierview.mp4";

export function InterviewerVideo() {
  const video = useRef<HTMLVideoElement>(null);
  const [source, setSource] = useState<string | null>(null);

  useEffect(() => {
    let url: string | null = null;
    let cancelled = false;
    void fetch(videoUrl)
      .then((reply) => (reply.ok ? reply.blob() : Promise.reject(new Error(`video: ${reply.status}`))))
      .then((blob) => {
        if (cancelled) return;
        url = URL.createObjectURL(blob);
        setSource(url);
      })
      .catch((error: unknown) => console.warn("the interviewer video could not be loaded", error instanceof Error ? error.message : error));
    return () => {
      cancelled = true;
      if (url) URL.revokeObjectURL(url);
    };
  }, []);

  useEffect(() => {
    const element = video.current;
    if (!element || !source) return;
    const play = () => void element.play().catch(() => undefined);
    play();
    const onClick = () => {
      if (element.paused) play();
    };
    document.addEventListener("click", onClick, { once: true });
    return () => document.removeEventListener("click", onClick);
  }, [source]);

  return (
    <div className="aspect-square overflow-hidden rounded-xl border bg-muted" data-slot="interviewer-video">
      {source && <video ref={video} src={source} muted loop playsInline autoPlay className="size-full object-cover" />}
    </div>
  );
}
