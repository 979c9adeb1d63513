import { render } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { positionCategoryIcon, positionFamily } from "./position-icon";

describe("positionFamily", () => {
  it.each([
    ["高级前端工程师", "frontEnd"],
    ["移动开发", "frontEnd"],
    ["Java后端开发", "backEnd"],
    ["软件测试", "testing"],
    ["运维工程师", "operations"],
    ["技术支持", "operations"],
    ["人工智能研究员", "ai"],
    ["AI产品经理", "ai"],
    ["Ai 工程师", "ai"],
    ["硬件工程师", "electronics"],
    ["电气自动化", "electrical"],
    ["通信工程师", "communications"],
    ["产品经理", "product"],
    ["游戏策划", "product"],
    ["新媒体运营", "businessOperations"],
    ["客服专员", "customerService"],
    ["销售代表", "sales"],
    ["人力资源专员", "humanResources"],
    ["行政助理", "administration"],
    ["法务", "legal"],
    ["审计", "finance"],
    ["机械设计", "manufacturing"],
    ["研发工程师", "research"],
    ["Chef", "default"],
    ["", "default"],
    [null, "default"],
    [undefined, "default"],
  ])("%s belongs to %s", (name, family) => {
    expect(positionFamily(name)).toBe(family);
  });
});

describe("positionCategoryIcon", () => {
  it("renders a decorative 16-pixel icon of the family", () => {
    const { container } = render(<>{positionCategoryIcon("后端开发")}</>);
    const svg = container.querySelector("svg");
    expect(svg?.getAttribute("data-position-family")).toBe("backEnd");
    expect(svg?.getAttribute("aria-hidden")).toBe("true");
    expect(svg?.getAttribute("class")).toContain("size-4");
  });
});
