// Process figures from /proc: the process tree of a program, CPU time and
// resident memory, and a sampler that gives a process's share of one core.
import { readFileSync, readdirSync } from "node:fs";

const ticksPerSecond = 100; // USER_HZ on Linux

export interface ProcInfo {
  pid: number;
  name: string;
  /** user + system time in clock ticks */
  ticks: number;
  rssKb: number;
}

export function procInfo(pid: number): ProcInfo | null {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    const close = stat.lastIndexOf(")");
    const name = stat.slice(stat.indexOf("(") + 1, close);
    const fields = stat.slice(close + 2).split(" ");
    const ticks = Number(fields[11]) + Number(fields[12]);
    const status = readFileSync(`/proc/${pid}/status`, "utf8");
    const rss = /VmRSS:\s+(\d+)/.exec(status);
    return { pid, name, ticks, rssKb: rss ? Number(rss[1]) : 0 };
  } catch {
    return null;
  }
}

export function children(pid: number): number[] {
  const out: number[] = [];
  try {
    for (const task of readdirSync(`/proc/${pid}/task`)) {
      const list = readFileSync(`/proc/${pid}/task/${task}/children`, "utf8").trim();
      if (list) out.push(...list.split(/\s+/).map(Number));
    }
  } catch {
    // gone
  }
  return out;
}

/** The process and every descendant. */
export function tree(pid: number): number[] {
  const all = [pid];
  for (let i = 0; i < all.length; i++) all.push(...children(all[i]!));
  return all;
}

/** The first process of the tree whose name starts with `prefix`. */
export function findInTree(root: number, prefix: string): number | undefined {
  return tree(root).find((p) => procInfo(p)?.name.startsWith(prefix));
}

export interface CpuShare {
  /** percent of one core per process name (summed over processes of that name) */
  byName: Map<string, number>;
}

/** Percent of one core each named process used over `seconds`. */
export async function cpuOver(pids: Record<string, number>, seconds: number, during?: () => Promise<void>): Promise<Record<string, number>> {
  const before = Object.fromEntries(Object.entries(pids).map(([k, p]) => [k, procInfo(p)?.ticks ?? 0]));
  const started = process.hrtime.bigint();
  const wait = new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  await Promise.all([wait, during?.()]);
  const elapsed = Number(process.hrtime.bigint() - started) / 1e9;
  return Object.fromEntries(
    Object.entries(pids).map(([k, p]) => [k, (((procInfo(p)?.ticks ?? 0) - before[k]!) / ticksPerSecond / elapsed) * 100]),
  );
}

export function rssMb(pid: number): number {
  return (procInfo(pid)?.rssKb ?? 0) / 1024;
}

/** The machine's load over the last minute, and its cores. */
export function machineLoad(): string {
  const [one] = readFileSync("/proc/loadavg", "utf8").split(" ");
  const cores = readFileSync("/proc/cpuinfo", "utf8").split("\n").filter((l) => l.startsWith("processor")).length;
  return `load ${one} on ${cores} cores`;
}
