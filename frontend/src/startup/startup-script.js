/* Runs inline in index.html before the main script is loaded, so that the
 * first painted frame already has the stored theme and, inside the desktop
 * host, the stored window opacity. Plain ES5 on purpose: it is inlined
 * verbatim (its CSP hash is computed from this file's bytes) and must not
 * depend on the bundler. */
(function () {
  var root = document.documentElement;
  var theme = "light";
  try {
    var storedTheme = window.localStorage.getItem("app_theme");
    if (storedTheme === "light" || storedTheme === "dark") {
      theme = storedTheme;
    } else {
      window.localStorage.setItem("app_theme", "light");
    }
  } catch (themeError) {
    theme = "light";
  }
  root.classList.remove("light", "dark");
  root.classList.add(theme);
  root.style.colorScheme = theme;

  // The opacity keys belong to the desktop window; a browser never reads them.
  if (!window.__BRINDLOW_HOST__) {
    return;
  }

  var percent = 100;
  try {
    var storage = window.localStorage;
    var current = storage.getItem("app_opacity_percent_v2");
    if (current !== null) {
      var value = Number(current);
      if (Math.floor(value) === value && value >= 10 && value <= 100 && value % 10 === 0) {
        percent = value;
      }
      storage.setItem("app_opacity_percent_v2", String(percent));
      storage.removeItem("app_opacity");
    } else {
      var legacy = storage.getItem("app_opacity");
      if (legacy !== null && legacy.replace(/\s+/g, "") !== "") {
        var level = Number(legacy);
        if (isFinite(level)) {
          if (level > 5) {
            // Older builds stored a percentage: 60..100, halfway rounds down.
            var clamped = Math.min(100, Math.max(60, level));
            percent = Math.ceil(clamped / 10 - 0.5) * 10;
          } else {
            // Even older builds stored a level 1..5 (60 % .. 100 %).
            var whole = Math.min(5, Math.max(1, Math.round(level)));
            percent = 50 + whole * 10;
          }
        }
        storage.setItem("app_opacity_percent_v2", String(percent));
        storage.removeItem("app_opacity");
      }
    }
  } catch (opacityError) {
    // Keep the value reached so far.
  }
  root.style.setProperty("--app-window-opacity", String((percent === 10 ? 20 : percent) / 100));
})();
