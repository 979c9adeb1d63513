/*
 * Runs an application on the fake backend and feeds it commands as messages from the page. run()
 * has to build the application before call() is used, because call() needs the main window, both
 * to read the key from its bridge script and to post to it.
 */
#include "support/fake_host.h"

namespace brindlow::testing {

desktop::Context test_context(std::vector<std::string> extra_commands) {
  desktop::Context c;
  c.product_name = "Brindlow";
  c.version = "1.2.9";
  c.identifier = "com.brindlow.test";
  desktop::WindowOptions main;
  main.label = "main";
  main.title = "Brindlow";
  main.width = 1280;
  main.height = 900;
  c.windows.push_back(main);
  c.capability.window = "main";
  for (auto& cmd : extra_commands) c.capability.commands.insert(cmd);
  return c;
}

// The raw pointer keeps backend() usable after take_backend() has moved the ownership away.
FakeHost::FakeHost()
    : owned_(std::make_unique<desktop::fake::FakeBackend>()), backend_(owned_.get()) {}

int FakeHost::run(desktop::Builder& builder, desktop::Context context,
                  const std::function<void(desktop::App&)>& body) {
  auto app = builder.build(std::move(context));
  EXPECT_TRUE(app.has_value()) << (app ? "" : app.error());
  if (!app) return -1;
  app_ = std::move(*app);
  return app_->run([&](desktop::App& a, desktop::RunEvent e) {
    if (e != desktop::RunEvent::ready) return;
    body(a);
    a.exit(0);
  });
}

std::string FakeHost::key() {
  auto w = main_window();
  std::smatch m;
  // Without a window or a match the key is empty.
  static const std::regex re("var KEY = \"([0-9a-f]+)\"");
  if (!w || !std::regex_search(w->hooks.bridge_script, m, re)) return {};
  return m[1];
}

std::string FakeHost::call(const std::string& command, const nlohmann::json& args,
                           const std::string& page_uri) {
  nlohmann::json message = {{"key", key()}, {"cmd", command}, {"args", args}};
  std::optional<std::string> reply;
  main_window()->post_from_page(
      message.dump(), [&](std::string r) { reply = std::move(r); }, page_uri);
  // The reply may arrive after the post returns, so the fake main loop is pumped until it does.
  backend_->fake_main().pump_until([&] { return reply.has_value(); });
  return reply.value_or("<no reply>");
}

}  // namespace brindlow::testing
