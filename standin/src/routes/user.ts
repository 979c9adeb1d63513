// /user/*: the signed-in user's record and referral code.
import { ErrorCode, HttpError, sendJson } from "../http.js";
import { jsonObject, type RouteGroup } from "../router.js";

export const notLoggedInMessage = "Your login has expired or you are not logged in";

/** The form the service gives referral codes (letters, digits, "_" and "-", at most 64). */
const referralCodeForm = /^[A-Za-z0-9_-]{0,64}$/;

export const userRoutes: RouteGroup = {
  name: "user",
  install(standin, routes, control) {
    const signedInUser = (req: Parameters<typeof standin.userOf>[0]) => {
      const user = standin.userOf(req);
      if (!user) throw new HttpError(401, ErrorCode.notLoggedIn, notLoggedInMessage);
      return user;
    };

    // GET /user/info → UserInfo {user_id, user_name}; 401 without a live session.
    routes.get("/user/info", ({ req, res }) => {
      const user = signedInUser(req);
      sendJson(res, 200, { user_id: user.user_id, user_name: user.user_name });
    });

    // GET /user/referral_code → {code}: "BW" + the user id unless a test set
    // another one; "" when the service has none for the user.
    routes.get("/user/referral_code", ({ req, res }) => {
      sendJson(res, 200, { code: signedInUser(req).referral_code });
    });

    // --- control ---

    // PUT /user/referral_code {token, code, anyForm?}: what /user/referral_code
    // answers for that session's user ("" for none). `anyForm` takes a code
    // outside the service's form (a malformed or overlong one, up to 100,000
    // characters), for the pages that must refuse it.
    control.put("/user/referral_code", (ctx) => {
      const { token, code, anyForm } = jsonObject(ctx);
      const user = standin.auth.lookup(typeof token === "string" ? token : null);
      if (!user) throw new HttpError(400, ErrorCode.invalidParameter, "token must name a live session");
      if (anyForm === true) {
        if (typeof code !== "string" || code.length > 100_000) {
          throw new HttpError(400, ErrorCode.invalidParameter, "code must be text of at most 100,000 characters");
        }
      } else if (typeof code !== "string" || !referralCodeForm.test(code)) {
        throw new HttpError(400, ErrorCode.invalidParameter, "code must be at most 64 letters, digits, '_' or '-'");
      }
      user.referral_code = code;
      sendJson(ctx.res, 200, { user_id: user.user_id, code });
    });

    // GET /user/users: every account with the inviter it signed up with.
    control.get("/user/users", ({ res }) => {
      sendJson(res, 200, { users: standin.auth.allUsers().map(({ user_id, user_name, email, inviter, referral_code }) => ({ user_id, user_name, email, inviter, referral_code })) });
    });
  },
};
