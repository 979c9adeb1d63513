import {
  Bot,
  Briefcase,
  Calculator,
  Code2,
  Cog,
  Cpu,
  FlaskConical,
  Gamepad2,
  Headphones,
  Megaphone,
  Radio,
  Scale,
  Server,
  ShoppingBag,
  TestTube2,
  Users,
  Wrench,
  Zap,
  Building2,
  type LucideIcon,
} from "lucide-react";

export type PositionFamily =
  | "frontEnd"
  | "backEnd"
  | "testing"
  | "operations"
  | "ai"
  | "electronics"
  | "electrical"
  | "communications"
  | "product"
  | "businessOperations"
  | "customerService"
  | "sales"
  | "humanResources"
  | "administration"
  | "legal"
  | "finance"
  | "manufacturing"
  | "research"
  | "default";

/** Keyword rules, first match wins; the name is lower-cased before matching. */
export const positionFamilyRules: ReadonlyArray<readonly [PositionFamily, readonly string[]]> = [
  ["frontEnd", ["前端", "移动"]],
  ["backEnd", ["后端"]],
  ["testing", ["测试"]],
  ["operations", ["运维", "技术支持"]],
  ["ai", ["人工智能", "ai"]],
  ["electronics", ["电子", "硬件"]],
  ["electrical", ["电气", "自动化"]],
  ["communications", ["通信"]],
  ["product", ["产品", "游戏策划"]],
  ["businessOperations", ["运营"]],
  ["customerService", ["客服"]],
  ["sales", ["销售"]],
  ["humanResources", ["人力资源"]],
  ["administration", ["行政"]],
  ["legal", ["法"]],
  ["finance", ["财务", "会计", "审计"]],
  ["manufacturing", ["机械", "制造", "生产"]],
  ["research", ["研发"]],
];

export function positionFamily(name: string | null | undefined): PositionFamily {
  const text = (name ?? "").toLowerCase();
  if (text === "") return "default";
  for (const [family, keywords] of positionFamilyRules) {
    if (keywords.some((keyword) => text.includes(keyword))) return family;
  }
  return "default";
}

export const positionFamilyStyle: Record<PositionFamily, { readonly icon: LucideIcon; readonly colour: string }> = {
  frontEnd: { icon: Code2, colour: "text-blue-500" },
  backEnd: { icon: Server, colour: "text-green-500" },
  testing: { icon: TestTube2, colour: "text-purple-500" },
  operations: { icon: Wrench, colour: "text-orange-500" },
  ai: { icon: Bot, colour: "text-violet-500" },
  electronics: { icon: Cpu, colour: "text-cyan-500" },
  electrical: { icon: Zap, colour: "text-yellow-500" },
  communications: { icon: Radio, colour: "text-indigo-500" },
  product: { icon: Gamepad2, colour: "text-blue-700" },
  businessOperations: { icon: Megaphone, colour: "text-emerald-500" },
  customerService: { icon: Headphones, colour: "text-sky-500" },
  sales: { icon: ShoppingBag, colour: "text-rose-500" },
  humanResources: { icon: Users, colour: "text-amber-500" },
  administration: { icon: Building2, colour: "text-neutral-500" },
  legal: { icon: Scale, colour: "text-red-500" },
  finance: { icon: Calculator, colour: "text-teal-500" },
  manufacturing: { icon: Cog, colour: "text-neutral-500" },
  research: { icon: FlaskConical, colour: "text-fuchsia-500" },
  default: { icon: Briefcase, colour: "text-neutral-500" },
};

/** A 16-pixel icon for a job position, by the family its name belongs to. */
export function positionCategoryIcon(name: string | null | undefined) {
  const family = positionFamily(name);
  const { icon: Icon, colour } = positionFamilyStyle[family];
  return <Icon aria-hidden="true" data-position-family={family} className={`size-4 shrink-0 ${colour}`} />;
}
