// The GTK backend across processes: website data surviving a restart, a
// failure on the loop ending the process with 101, a missing display, and
// WebDriver driving the real host.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "desktop/bridge.h"
#include "desktop/gtk/gtk_backend.h"
#include "desktop/gtk/web_window.h"
#include "desktop_gtk_harness.h"
#include "support/process.h"

extern char** environ;

namespace brindlow::gtk_test {
namespace {

const char* kIndex = R"(<!doctype html><html><head><meta charset="utf-8"></head>
<body><p>local page</p></body></html>)";

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

HostConfig config_in(const std::string& data_home) {
  HostConfig config;
  config.data_home = data_home;
  return config;
}

// ------------------------------------------------------------ child modes

// storage-write:<value> stores the value in localStorage and exits at once.
const bool storage_write = register_child_mode("storage-write", [](const std::string& value) {
  TestPages pages;
  pages.html("/index.html", kIndex);
  TestHost host(std::move(pages), config_in(std::getenv("XDG_DATA_HOME")));
  bool stored = false;
  int code = host.run([&](TestHost& h) {
    auto r = h.js("localStorage.setItem('brindlow-test', " + desktop::js_string_literal(value) +
                  "); return localStorage.getItem('brindlow-test');");
    stored = r && *r == value;
    if (!r) std::cerr << "script failed: " << r.error() << "\n";
  });
  return stored ? code : 2;
});

// storage-read prints what localStorage holds.
const bool storage_read = register_child_mode("storage-read", [](const std::string&) {
  TestPages pages;
  pages.html("/index.html", kIndex);
  TestHost host(std::move(pages), config_in(std::getenv("XDG_DATA_HOME")));
  return host.run([](TestHost& h) {
    auto r = h.js("return localStorage.getItem('brindlow-test');");
    std::cout << "STORED=" << (r ? r->dump() : "error: " + r.error()) << std::endl;
  });
});

// media-registry: prints where the host put the media engine's registry
// and exits 0 once the file is there (the warm-up runs once per process).
const bool media_registry = register_child_mode("media-registry", [](const std::string&) {
  TestPages pages;
  pages.html("/index.html", kIndex);
  TestHost host(std::move(pages), config_in(std::getenv("XDG_DATA_HOME")));
  bool built = false;
  int code = host.run([&](TestHost& h) {
    const char* registry = std::getenv("GST_REGISTRY");
    const std::string path = registry ? registry : "";
    std::cout << "REGISTRY=" << path << std::endl;
    built = !path.empty() && h.wait_until([&] { return std::filesystem::exists(path); }, 120s);
  });
  return built ? code : 3;
});

// throw: a command whose body throws while the loop dispatches the call.
const bool throw_on_loop = register_child_mode("throw", [](const std::string&) {
  TestPages pages;
  pages.html("/index.html", kIndex);
  // The process ends without cleaning up: its data folder is the parent's.
  TestHost host(std::move(pages), config_in(std::getenv("XDG_DATA_HOME")));
  return host.run([](TestHost& h) {
    (void)h.js("window.__BRINDLOW_HOST__.invoke('test.throw'); return true;");
    // The process ends inside the call; reaching the end of this wait is
    // the failure.
    h.wait_until([] { return false; }, 20s);
    std::cout << "STILL RUNNING" << std::endl;
  });
});

// open-display: builds and runs an application, printing how it ended.
const bool open_display = register_child_mode("open-display", [](const std::string&) {
  TestPages pages;
  pages.html("/index.html", kIndex);
  TestHost host(std::move(pages));
  try {
    int code = host.run([](TestHost&) {});
    std::cout << "RAN " << code << std::endl;
    return 0;
  } catch (const std::exception& e) {
    std::cout << "FAILED: " << e.what() << std::endl;
    return 3;
  }
});

// automation: the host as WebDriver starts it; runs until the driver ends it.
const bool automation = register_child_mode("automation", [](const std::string& argument) {
  TestPages pages;
  pages.html("/index.html", kIndex);
  // The driver may end this process: its data folder is the test's.
  TestHost host(std::move(pages), config_in(std::getenv("XDG_DATA_HOME")));
  const std::string report = std::string(std::getenv("XDG_DATA_HOME")) + "/host-report";
  std::ofstream(report) << getpid() << " running" << std::endl;
  int code = host.run([&](TestHost& h) {
    if (argument == "keep-open") {
      h.window().set_close_handler([&] {
        std::ofstream(report) << getpid() << " close refused" << std::endl;
        return desktop::CloseAction::keep_open;
      });
    }
    h.wait_until([&] { return h.window().closed(); }, 90s);
  });
  std::ofstream(report) << getpid() << " ended " << code << std::endl;
  return code;
});


// scale: a window at GDK_SCALE 2 reports physical pixels.
const bool scaled = register_child_mode("scale", [](const std::string&) {
  TestPages pages;
  pages.html("/index.html", kIndex);
  HostConfig config;
  config.window.width = 400;
  config.window.height = 300;
  TestHost host(std::move(pages), config);
  return host.run([](TestHost& h) {
    desktop::Window& w = h.window();
    const std::uint64_t id = w.native_handle();
    (void)w.set_position({600, 400});
    h.wait_until([&] { auto g = x::geometry(id); return g && g->x == 600 && g->y == 400; });
    auto g = x::geometry(id);
    Json out = {{"scale", *w.scale_factor()},
                {"inner", {w.inner_size()->width, w.inner_size()->height}},
                {"outer", {w.outer_size()->width, w.outer_size()->height}},
                {"position", {w.outer_position()->x, w.outer_position()->y}},
                {"x11", {g ? g->x : -1, g ? g->y : -1, g ? g->width : 0, g ? g->height : 0}}};
    std::cout << "SCALE=" << out.dump() << std::endl;
  });
});

// open-url:<url> opens the address with the backend and prints the outcome.
const bool open_url = register_child_mode("open-url", [](const std::string& url) {
  desktop::gtk::GtkBackend backend;
  auto r = backend.open_url(url);
  std::cout << (r ? std::string("OPENED") : "FAILED: " + r.error()) << std::endl;
  return 0;
});

// ------------------------------------------------------------ tests

// The default browser (here a handler registered for https that records its
// arguments) gets the address as one argument, unchanged, with no shell
// between: quotes, spaces, "$(...)" and ";" stay text.
TEST(DesktopGtkProcess, OpenUrlHandsTheAddressToTheDefaultBrowserUnchanged) {
  const std::string home = make_temp_dir("brindlow-gtk-open-url");
  const std::string out = home + "/opened";
  std::filesystem::create_directories(home + "/data/applications");
  std::filesystem::create_directories(home + "/config");
  {
    std::ofstream recorder(home + "/record-args");
    recorder << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > \"" << out
             << ".tmp\" && mv \"" << out << ".tmp\" \"" << out << "\"\n";
  }
  std::filesystem::permissions(home + "/record-args", std::filesystem::perms::owner_all);
  std::ofstream(home + "/data/applications/brindlow-test-browser.desktop")
      << "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" << home
      << "/record-args %u\nMimeType=x-scheme-handler/https;\nNoDisplay=true\n";
  std::ofstream(home + "/config/mimeapps.list")
      << "[Default Applications]\nx-scheme-handler/https=brindlow-test-browser.desktop\n";

  const std::string url = "https://example.com/a b?q=\"x\"&y='$(touch " + home + "/pwned)';ls";
  auto r = run_child("open-url:" + url,
                     {{"XDG_DATA_HOME", home + "/data"}, {"XDG_CONFIG_HOME", home + "/config"}});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("OPENED"), std::string::npos) << r.out << r.err;
  ASSERT_TRUE(testing::wait_until([&] { return std::filesystem::exists(out); }, 20s)) << "the browser never ran";
  EXPECT_EQ(read_text(out), "[" + url + "]") << "one argument, unchanged";
  EXPECT_FALSE(std::filesystem::exists(home + "/pwned"));

  // No handler for the scheme: a failure with GIO's reason, not a crash.
  auto none = run_child("open-url:brindlow-nothing-handles-this:x",
                        {{"XDG_DATA_HOME", home + "/data"}, {"XDG_CONFIG_HOME", home + "/config"}});
  ASSERT_EQ(none.exit_code, 0) << none.out << none.err;
  EXPECT_NE(none.out.find("FAILED: cannot open brindlow-nothing-handles-this:x: "), std::string::npos)
      << none.out;
  remove_tree(home);
}

TEST(DesktopGtkProcess, SizesAndPositionsArePhysicalPixelsAtScale2) {
  ASSERT_TRUE(x::display_available()) << "needs an X display (run under scripts/with-test-env)";
  auto r = run_child("scale", {{"GDK_SCALE", "2"}});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  auto at = r.out.find("SCALE=");
  ASSERT_NE(at, std::string::npos) << r.out;
  Json got = Json::parse(r.out.substr(at + 6, r.out.find('\n', at) - at - 6));
  EXPECT_EQ(got, Json::parse(R"({"scale": 2.0, "inner": [800, 600], "outer": [800, 600],
                                "position": [600, 400], "x11": [600, 400, 800, 600]})"));
}

TEST(DesktopGtkProcess, LocalStorageSurvivesARestart) {
  ASSERT_TRUE(x::display_available()) << "needs an X display (run under scripts/with-test-env)";
  const std::string data_home = make_temp_dir("brindlow-gtk-restart");
  const std::map<std::string, std::string> env = {{"XDG_DATA_HOME", data_home}};
  const std::string value = "kept across starts \"</script>\" \u2028 😀";

  auto first = run_child("storage-write:" + value, env);
  ASSERT_EQ(first.exit_code, 0) << first.out << first.err;
  EXPECT_TRUE(std::filesystem::is_directory(data_home + "/com.brindlow.test"))
      << "website data belongs under the application identifier";

  auto second = run_child("storage-read", env);
  ASSERT_EQ(second.exit_code, 0) << second.out << second.err;
  EXPECT_NE(second.out.find("STORED=" + Json(value).dump()), std::string::npos) << second.out;

  // Another data folder starts empty.
  const std::string other = make_temp_dir("brindlow-gtk-restart-other");
  auto fresh = run_child("storage-read", {{"XDG_DATA_HOME", other}});
  ASSERT_EQ(fresh.exit_code, 0) << fresh.out << fresh.err;
  EXPECT_NE(fresh.out.find("STORED=null"), std::string::npos) << fresh.out;
  remove_tree(data_home);
  remove_tree(other);
}

// The web view's media engine finds its plug-in registry built: the host
// builds it soon after start (once the window shows its page, at the latest
// a few seconds after start), off the main thread, in the program's cache
// folder, and points the web process at that file.
TEST(DesktopGtkProcess, TheMediaRegistryIsBuiltInTheCacheFolderAtStart) {
  const std::string data_home = make_temp_dir("brindlow-gtk-media");
  auto child = run_child("media-registry", {{"XDG_DATA_HOME", data_home}, {"GST_REGISTRY", ""}}, 180s);
  EXPECT_EQ(child.exit_code, 0) << child.out << child.err;
  EXPECT_NE(child.out.find("REGISTRY=" + data_home + "/cache/com.brindlow.test/gstreamer-1.0/registry.bin"),
            std::string::npos)
      << child.out;
  remove_tree(data_home);
}

TEST(DesktopGtkProcess, AnExceptionOnTheLoopEndsTheProcessWith101AndItsMessage) {
  ASSERT_TRUE(x::display_available()) << "needs an X display (run under scripts/with-test-env)";
  const std::string data_home = make_temp_dir("brindlow-gtk-throw");
  auto r = run_child("throw", {{"XDG_DATA_HOME", data_home}});
  EXPECT_EQ(r.exit_code, 101) << r.out << r.err;
  EXPECT_NE(r.err.find("test.throw failed on the loop\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("STILL RUNNING"), std::string::npos);
  remove_tree(data_home);
}

TEST(DesktopGtkProcess, WithoutADisplayTheStartFailsWithAClearMessage) {
  auto no_display = run_child("open-display", {{"DISPLAY", ""}});
  EXPECT_EQ(no_display.exit_code, 3) << no_display.out << no_display.err;
  EXPECT_NE(no_display.out.find("FAILED: failed to open the display: no X11 display: DISPLAY is not set"),
            std::string::npos)
      << no_display.out;

  auto wrong_display = run_child("open-display", {{"DISPLAY", ":4711"}});
  EXPECT_EQ(wrong_display.exit_code, 3) << wrong_display.out << wrong_display.err;
  EXPECT_NE(wrong_display.out.find(
                "FAILED: failed to open the display: cannot open the X11 display \":4711\""),
            std::string::npos)
      << wrong_display.out;
}

TEST(DesktopGtkWebDriver, AutomationNeedsBothTheDriverAndTheExplicitSwitch) {
  struct Case {
    const char* inspector;
    const char* flag;
    bool expected;
  };
  const Case cases[] = {
      {nullptr, nullptr, false}, {"127.0.0.1:9222", nullptr, false}, {nullptr, "1", false},
      {"127.0.0.1:9222", "0", false}, {"", "1", false},              {"127.0.0.1:9222", "1", true},
  };
  for (const auto& c : cases) {
    c.inspector ? setenv("WEBKIT_INSPECTOR_SERVER", c.inspector, 1) : unsetenv("WEBKIT_INSPECTOR_SERVER");
    c.flag ? setenv("BRINDLOW_AUTOMATION", c.flag, 1) : unsetenv("BRINDLOW_AUTOMATION");
    EXPECT_EQ(desktop::gtk::GtkBackend::automation_requested(), c.expected)
        << (c.inspector ? c.inspector : "-") << " / " << (c.flag ? c.flag : "-");
  }
  unsetenv("WEBKIT_INSPECTOR_SERVER");
  unsetenv("BRINDLOW_AUTOMATION");
}

// WebKitWebDriver starts this binary as the host and drives its page. Ending
// the session closes the driver's browsing context: a close request to window
// "main" that its close handler decides (without one the window closes and
// this host ends; with one that keeps it open, the host stays).
TEST(DesktopGtkWebDriver, TheDriverRunsScriptsThatCallTheBridge) {
  ASSERT_TRUE(x::display_available()) << "needs an X display (run under scripts/with-test-env)";
  const char* driver_path = "/usr/bin/WebKitWebDriver";
  ASSERT_TRUE(std::filesystem::exists(driver_path)) << "needs WebKitWebDriver (webkit2gtk-driver)";

  for (const std::string mode : {"automation", "automation:keep-open"}) {
    SCOPED_TRACE(mode);
    const int port = free_port();
    const std::string data_home = make_temp_dir("brindlow-gtk-webdriver");
    const std::string report = data_home + "/host-report";
    // The driver passes its environment on to the host it starts.
    std::map<std::string, std::string> env = {{"BRINDLOW_AUTOMATION", "1"},
                                              {"BRINDLOW_GTK_TEST_CHILD", mode},
                                              {"XDG_DATA_HOME", data_home}};
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e) {
      std::string kv = *e;
      if (!env.contains(kv.substr(0, kv.find('=')))) env_strings.push_back(kv);
    }
    for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string port_arg = "--port=" + std::to_string(port);
    std::vector<char*> argv = {const_cast<char*>(driver_path), port_arg.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t driver = 0;
    ASSERT_EQ(posix_spawn(&driver, driver_path, &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    struct StopDriver {
      pid_t pid;
      ~StopDriver() {
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
      }
    };
    std::unique_ptr<StopDriver> stop(new StopDriver{driver});

    ASSERT_TRUE(testing::wait_until([&] { return http_call(port, "GET", "/status", "", 2s).has_value(); }, 20s))
        << "WebKitWebDriver did not start";

    std::vector<std::string> command = child_command_line();
    Json args = Json::array();
    for (std::size_t i = 1; i < command.size(); ++i) args.push_back(command[i]);
    Json capabilities = {
        {"capabilities",
         {{"alwaysMatch",
           {{"webkitgtk:browserOptions", {{"binary", command[0]}, {"args", args}}}}}}}};
    auto session = http_call(port, "POST", "/session", capabilities.dump());
    ASSERT_TRUE(session.has_value());
    ASSERT_EQ(session->status, 200) << session->body;
    const std::string id = Json::parse(session->body)["value"]["sessionId"];
    ASSERT_FALSE(id.empty()) << session->body;

    auto url = http_call(port, "GET", "/session/" + id + "/url");
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(Json::parse(url->body)["value"], "brindlow://localhost/index.html") << url->body;

    Json script = {{"script", R"(
        const done = arguments[arguments.length - 1];
        window.__BRINDLOW_HOST__.invoke("test.echo", {from: "webdriver", n: 7})
          .then((v) => done({ok: true, v}), (e) => done({ok: false, e: String(e)}));)"},
                   {"args", Json::array()}};
    auto result = http_call(port, "POST", "/session/" + id + "/execute/async", script.dump());
    ASSERT_TRUE(result.has_value());
    ASSERT_EQ(result->status, 200) << result->body;
    EXPECT_EQ(Json::parse(result->body)["value"],
              Json::parse(R"({"ok": true, "v": {"from": "webdriver", "n": 7}})"));

    auto closed = http_call(port, "DELETE", "/session/" + id);
    ASSERT_TRUE(closed.has_value());
    // A window that stays open is reported back as "no such window".
    EXPECT_EQ(closed->status, mode == "automation" ? 200 : 404) << closed->body;
    const std::string expected = mode == "automation" ? " ended 0" : " close refused";
    EXPECT_TRUE(testing::wait_until([&] { return read_text(report).find(expected) != std::string::npos; }, 20s))
        << read_text(report);

    const pid_t host = std::atoi(read_text(report).c_str());
    const auto host_gone = [&] {
      std::ifstream stat("/proc/" + std::to_string(host) + "/stat");
      std::string pid_text, name, state;
      return !(stat >> pid_text >> name >> state) || state == "Z";
    };
    stop.reset();
    // Whether the driver takes a browser whose window stayed open down (at
    // the session's end or when it is stopped) is the driver's business; a
    // host it leaves behind is ended here, so nothing outlives the test (it
    // holds the test's output open).
    if (!testing::wait_until(host_gone, 5s) && host > 0) kill(host, SIGTERM);
    EXPECT_TRUE(testing::wait_until(host_gone, 20s)) << "the host did not end";
    remove_tree(data_home);
  }
}

}  // namespace
}  // namespace brindlow::gtk_test
