// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeService, type FakeService } from "@/test/fake-service";
import { postAuth, signInFailedMessage } from "./post-auth";

let service: FakeService;
beforeEach(() => {
  service = installFakeService();
});
afterEach(() => service.restore());

describe("postAuth", () => {
  it("posts JSON under /auth/ with only a content type: no token, no region", async () => {
    localStorage.setItem("authing_token", `bw_${"A".repeat(43)}`);
    service.on("POST", "/auth/email/send", { status: 200, body: {} });
    await expect(postAuth("email/send", { email: "a@example.com" })).resolves.toEqual({});
    expect(service.requests).toEqual([
      { method: "POST", path: "/auth/email/send", headers: { "content-type": "application/json" }, body: { email: "a@example.com" } },
    ]);
  });

  it.each([
    ["a 202 is not finished yet", { status: 202, body: { token: "ignored" } }, { value: null }],
    ["a success object", { status: 200, body: { token: "t" } }, { value: { token: "t" } }],
    ["the service's message", { status: 400, body: { code: 1106, message: "The verification code entered is incorrect" } }, { error: "The verification code entered is incorrect" }],
    ["a failure without a message", { status: 500, body: { code: 1005 } }, { error: signInFailedMessage }],
    ["a failure with an empty message", { status: 400, body: { message: "  " } }, { error: signInFailedMessage }],
    ["an error page that is not JSON", { status: 502, text: "<html><body>Bad gateway</body></html>" }, { error: signInFailedMessage }],
    ["a success that is not JSON", { status: 200, text: "<html>captive portal</html>" }, { error: signInFailedMessage }],
    ["a success that is JSON but no object", { status: 200, text: "\"ok\"" }, { error: signInFailedMessage }],
  ])("%s", async (_name, reply, outcome) => {
    service.on("POST", "/auth/email/verify", reply);
    const result = postAuth("email/verify", { email: "a@example.com", code: "123456", inviter: "" });
    if ("error" in outcome) await expect(result).rejects.toThrow(outcome.error);
    else await expect(result).resolves.toEqual(outcome.value);
  });
});
