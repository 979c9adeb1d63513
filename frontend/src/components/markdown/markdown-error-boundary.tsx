import { Component, type ErrorInfo, type ReactNode } from "react";

interface Props {
  /** The original text, shown plainly when rendering fails; a new text tries rendering again. */
  content: string;
  children: ReactNode;
}

interface State {
  failedFor: string | null;
}

/** Falls back to the plain text when the Markdown renderer fails. */
export class MarkdownErrorBoundary extends Component<Props, State> {
  override state: State = { failedFor: null };

  static getDerivedStateFromError(): Partial<State> {
    return { failedFor: "\u0000failed" };
  }

  static getDerivedStateFromProps(props: Props, state: State): Partial<State> | null {
    if (state.failedFor === "\u0000failed") return { failedFor: props.content };
    if (state.failedFor !== null && state.failedFor !== props.content) return { failedFor: null };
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
