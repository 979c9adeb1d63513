// /user/*: the signed-in user's record.
import { ErrorCode, HttpError, sendJson } from "../http.js";
import type { RouteGroup } from "../router.js";

export const notLoggedInMessage = "Your login has expired or you are not logged in";

export const userRoutes: RouteGroup = {
  name: "user",
  install(standin, routes) {
    // GET /user/info → UserInfo {user_id, user_name}; 401 without a live session.
    routes.get("/user/info", ({ req, res }) => {
      const user = standin.userOf(req);
      if (!user) throw new HttpError(401, ErrorCode.notLoggedIn, notLoggedInMessage);
      sendJson(res, 200, { user_id: user.user_id, user_name: user.user_name });
    });
  },
};
