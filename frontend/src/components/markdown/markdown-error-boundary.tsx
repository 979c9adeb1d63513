import { Component, type ErrorInfo, type ReactNode } from "react";

interface Props {
  /** The original text, shown plainly when rendering fails. */
  content: string;
  children: ReactNode;
}

interface State {
  /** The text that failed to render, or null while rendering works. */
  failedFor: string | null;
}

const failing = "\u0000failed";

/**
 * Falls back to the plain text when the Markdown renderer fails, and keeps
 * the fallback while that text grows (the rest of a streaming answer):
 * rendering each new piece again would fail again, at the cost of a whole
 * render every time. A text that does not continue the failed one (another
 * answer) is rendered again.
 */
export class MarkdownErrorBoundary extends Component<Props, State> {
  override state: State = { failedFor: null };

  static getDerivedStateFromError(): Partial<State> {
    return { failedFor: failing };
  }

  static getDerivedStateFromProps(props: Props, state: State): Partial<State> | null {
    if (state.failedFor === failing) return { failedFor: props.content };
    if (state.failedFor !== null && (state.failedFor === "" || !props.content.startsWith(state.failedFor)) && props.content !== state.failedFor) return { failedFor: null };
    return null;
  }

  override componentDidCatch(error: Error, info: ErrorInfo): void {
    console.warn("Markdown 渲染失败，改为显示纯文本", error, info.componentStack);
  }

  override render() {
    if (this.state.failedFor !== null) {
      return <div className="markdown-fallback break-words whitespace-pre-wrap">{this.props.content}</div>;
    }
    return this.props.children;
  }
}
