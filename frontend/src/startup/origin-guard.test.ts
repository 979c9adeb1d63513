// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeHost } from "@/native/testing/fake-host";
import { isRemotePageAddress, returnToLocalOriginIfRemote } from "./origin-guard";

afterEach(() => vi.restoreAllMocks());

describe("isRemotePageAddress", () => {
  const cases: [string, boolean][] = [
    ["brindlow://localhost/", false],
    ["brindlow://localhost/interview/start?x=1", false],
    ["http://localhost:5173/", false],
    ["http://127.0.0.1:4173/home", false],
    ["https://localhost/", false],
    ["about:blank", false],
    ["not an address", false],
    ["https://evil.example/", true],
    ["https://127.0.0.1.evil.example/", true],
    ["http://localhost.evil.example:5173/", true],
    ["https://evil.example/?next=localhost&ip=127.0.0.1", true],
    ["https://evil.example/localhost/127.0.0.1", true],
    ["http://127.0.0.2/", true],
    ["brindlow://evil.example/", false],
    ["https://brindlow.app/", true],
    ["https://WWW.Brindlow.App/download/", true],
    ["brindlow://brindlow.app/", true],
    ["https://notbrindlow.app/", true],
  ];
  for (const [href, remote] of cases) {
    it(`${href} -> ${remote ? "remote" : "stays"}`, () => expect(isRemotePageAddress(href, "brindlow.app")).toBe(remote));
  }

  it("names no product domain when the build gives none", () => {
    expect(isRemotePageAddress("brindlow://brindlow.app/", "")).toBe(false);
    expect(isRemotePageAddress("http://127.0.0.1:8002/", "")).toBe(false);
  });
});

describe("returnToLocalOriginIfRemote", () => {
  const location = (href: string) => ({ href, replace: vi.fn() });

  it("does nothing in a browser, wherever the page is", () => {
    const at = location("https://evil.example/");
    expect(returnToLocalOriginIfRemote(at)).toBe(false);
    expect(at.replace).not.toHaveBeenCalled();
  });

  it("sends a remote page in the desktop host to the local origin's root", () => {
    installFakeHost();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const at = location("https://127.0.0.1.evil.example/home");
    expect(returnToLocalOriginIfRemote(at)).toBe(true);
    expect(at.replace).toHaveBeenCalledWith("brindlow://localhost/");
    expect(warn).toHaveBeenCalledOnce();
  });

  it("leaves a local page in the desktop host alone", () => {
    installFakeHost();
    for (const href of ["brindlow://localhost/home", "http://127.0.0.1:5173/"]) {
      const at = location(href);
      expect(returnToLocalOriginIfRemote(at)).toBe(false);
      expect(at.replace).not.toHaveBeenCalled();
    }
  });
});
