// The session-token store against a real Secret Service.
//
// The AuthStoreSecretService tests use the session bus and the unlocked
// gnome-keyring that scripts/with-test-env starts; they fail when there is
// none. The AuthStoreWithoutKeyring tests build their own situation in a
// child process (this binary again, see ProbeEnvironment): no session bus, a
// bus without a Secret Service, a Secret Service that never answers, and a
// keyring of their own whose default collection is locked.
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "auth_store/auth_store.h"
#include "common/owned.h"
#include "platform/credentials.h"
#include "support/process.h"
#include "manifest.h"
#include "support/recording_app.h"

namespace brindlow::auth_store {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Serves as the target attribute the tests search by and as the label they expect on the stored
// item.
constexpr const char* kTarget = "native-session.com.brindlow.app";
// The tests compare whole messages. This one is expected when the keyring answers but the
// credential cannot be read (odd length, locked collection); kUnavailable is expected when no
// Secret Service can be reached or none replies.
constexpr const char* kReadFailed =
    "Could not read your secure session. Unlock your system keychain and retry.";
constexpr const char* kUnavailable = "Secure session storage is unavailable";

// Gives 3 + 43 = 46 characters, the length the store accepts; the refusal test uses fills of 42
// and 44 to step just outside it.
std::string token_of(char fill) { return "bw_" + std::string(43, fill); }

// Low byte first, so 'b' becomes 0x62 0x00. Widening each char with a zero byte is right for ASCII
// input only.
Bytes ascii_utf16(std::string_view s) {
  Bytes out;
  for (char c : s) {
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(0);
  }
  return out;
}

// ---- the child side: runs token commands named in the environment and
// prints one line per command, then ends the process before any test runs.

std::string run_command(testing::RecordingApp& app, const std::string& command) {
  if (command == "read") {
    auto r = read_auth_token(app);
    if (!r) return "read: error: " + r.error();
    // A successful read has two forms: a token, or an empty optional when nothing is stored. They
    // print differently so that a parent can tell "nothing stored" from a failure.
    return *r ? "read: token: " + **r : "read: null";
  }
  if (command.starts_with("store ")) {
    // Skips the six characters of "store "; the rest of the command is the token.
    auto r = store_auth_token(app, command.substr(6));
    return r ? "store: ok" : "store: error: " + r.error();
  }
  if (command == "clear") {
    auto r = clear_auth_token(app);
    return r ? "clear: ok" : "clear: error: " + r.error();
  }
  return "unknown command " + command;
}

constexpr const char* kProbeMark = "auth-store-probe| ";

// Turns this binary into the probe child. Without the variable SetUp returns at once and the tests
// run as usual; with it, the commands run in order against one app object and the process ends
// inside SetUp, before the first test.
class ProbeEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* commands = std::getenv("BRINDLOW_AUTH_STORE_PROBE");
    if (!commands) return;
    testing::RecordingApp app{manifest::make_context()};
    std::stringstream list(commands);
    std::string command;
    // The list is split at semicolons, so a command, and the token inside it, must not contain
    // one.
    while (std::getline(list, command, ';')) {
      std::printf("%s%s\n", kProbeMark, run_command(app, command).c_str());
      // _exit does not flush stdio, so output still buffered for a pipe would be lost. Flushing
      // per line also lets the parent show how far a hanging child got.
      std::fflush(stdout);
    }
    // Leaves without running destructors or exit handlers, so nothing at shutdown can block or
    // change the status 0 that the parent expects.
    _exit(0);
  }
};
// Registered during static initialisation, before the tests are started. GoogleTest takes
// ownership of the object, so it must not be deleted here.
[[maybe_unused]] const auto* const kProbe =
    ::testing::AddGlobalTestEnvironment(new ProbeEnvironment());

// The probe's own lines of a child's output (the test framework prints too).
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  const std::string mark = kProbeMark;
  for (std::string line; std::getline(in, line);) {
    // The mark is cut off, so callers compare bare results such as "clear: ok".
    if (line.starts_with(mark)) lines.push_back(line.substr(mark.size()));
  }
  return lines;
}

// Runs the commands in a child with these environment changes (an empty
// value removes the variable) and returns its lines. Fails the test when the
// child does not end within the bound: a hang is the fault looked for.
std::vector<std::string> probe(const std::vector<std::string>& commands,
                               std::map<std::string, std::string> env,
                               std::chrono::milliseconds bound = 60s) {
  // Three commands become one value such as "store X;read;clear", which ProbeEnvironment splits
  // again. env is a copy, so the additions below do not reach the caller's map.
  std::string joined;
  for (const auto& c : commands) joined += (joined.empty() ? "" : ";") + c;
  env["BRINDLOW_AUTH_STORE_PROBE"] = joined;
  env["DISPLAY"] = "";
  env["WAYLAND_DISPLAY"] = "";
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  // The filter has to match some test, because GoogleTest skips the global environments when there
  // is nothing to run. It names the other suite, so a child could not start further probes even if
  // it got as far as running tests.
  brindlow::testing::Child child(self, {"--gtest_filter=AuthStoreSecretService.*"}, env);
  auto status = child.wait(bound);
  if (!status) {
    // A non-fatal failure, so the caller goes on with an empty list and can still clean up its
    // directories.
    ADD_FAILURE() << "the token commands did not finish within " << bound.count()
                  << " ms; output so far:\n"
                  << child.out() << child.err();
    return {};
  }
  EXPECT_EQ(*status, 0) << child.err();
  return lines_of(child.out());
}

// ---- D-Bus helpers for the tests' own situations.

void close_connection(GDBusConnection* c) {
  // The connection was opened for this owner alone, so closing it disturbs no other user of the
  // bus. It is closed before the last reference is given up.
  g_dbus_connection_close_sync(c, nullptr, nullptr);
  g_object_unref(c);
}
using Connection = Owned<GDBusConnection, close_connection>;

// Returns null when nothing listens at the address yet, which lets PrivateBus call it repeatedly
// while its daemon starts. The message-bus flag makes GDBus register with the daemon, without
// which names could not be requested.
Connection connect_to(const std::string& address) {
  Connection c(g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr));
  // With exit-on-close set, GDBus would end the whole test process when the daemon goes away.
  if (c) g_dbus_connection_set_exit_on_close(c.get(), FALSE);
  return c;
}

using Variant = Owned<GVariant, g_variant_unref>;

// Waits at most 10 seconds and returns the reply tuple, or null on failure with the message copied
// to error_text when one is given. A floating args value is consumed by the call, so callers pass
// g_variant_new results directly.
Variant call(GDBusConnection* c, const char* dest, const char* path, const char* iface,
             const char* method, GVariant* args, std::string* error_text = nullptr) {
  glib::Error error;
  Variant reply(g_dbus_connection_call_sync(c, dest, path, iface, method, args, nullptr,
                                            G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, error.out()));
  if (error && error_text) *error_text = error->message;
  return reply;
}

// Answers false when the call itself fails too, so it suits polling. Asking the bus this way does
// not start the service.
bool has_owner(GDBusConnection* c, const std::string& name) {
  auto reply = call(c, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                    "NameHasOwner", g_variant_new("(s)", name.c_str()));
  gboolean owned = FALSE;
  if (reply) g_variant_get(reply.get(), "(b)", &owned);
  return owned;
}

// A session bus of the test's own, with no activatable services.
class PrivateBus {
 public:
  // Starts the daemon and retries the connection until its socket accepts one. The outcome of the
  // wait is not returned, so a test must check that connection() is not null before relying on the
  // bus.
  PrivateBus() : dir_(brindlow::testing::temp_dir()) {
    const std::string config = dir_ + "/bus.conf";
    address_ = "unix:path=" + dir_ + "/bus";
    std::ofstream(config) << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>)" << address_ << R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
    daemon_ = std::make_unique<brindlow::testing::Child>(
        "/usr/bin/dbus-daemon", std::vector<std::string>{"--nofork", "--config-file=" + config});
    brindlow::testing::wait_until([&] {
      connection_ = connect_to(address_);
      return connection_ != nullptr;
    });
  }

  const std::string& address() const { return address_; }
  const std::string& dir() const { return dir_; }
  GDBusConnection* connection() const { return connection_.get(); }

  ~PrivateBus() {
    // The order matters: the client leaves first, then the daemon is dropped, and only then is the
    // directory with its socket and configuration removed. The error code keeps a failed removal
    // from throwing out of the destructor.
    connection_.reset();
    daemon_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

 private:
  std::string dir_;
  std::string address_;
  std::unique_ptr<brindlow::testing::Child> daemon_;
  Connection connection_;
};

// Owns a name on a bus and never answers a call made to it; counts the calls.
class SilentOwner {
 public:
  SilentOwner(const std::string& address, const std::string& name)
      : connection_(connect_to(address)) {
    if (!connection_) return;
    // Installed before the name is requested, so a call sent to the name the moment it is owned is
    // already caught.
    filter_ = g_dbus_connection_add_filter(connection_.get(), &SilentOwner::drop_calls, &calls_,
                                           nullptr);
    auto reply = call(connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                      "org.freedesktop.DBus", "RequestName",
                      g_variant_new("(su)", name.c_str(), 4u /* do not queue */));
    guint32 result = 0;
    if (reply) g_variant_get(reply.get(), "(u)", &result);
    // A result of 1 means this connection became the primary owner. When someone else holds the
    // name, the no-queue flag makes the request fail, and owned() stays false.
    owned_ = result == 1;
  }
  ~SilentOwner() {
    // Members are destroyed in reverse order, so calls_ goes before connection_. The filter, which
    // writes to calls_, is therefore removed while both still exist.
    if (connection_ && filter_) g_dbus_connection_remove_filter(connection_.get(), filter_);
  }

  bool owned() const { return owned_; }
  int calls() const { return calls_.load(); }

 private:
  static GDBusMessage* drop_calls(GDBusConnection*, GDBusMessage* message, gboolean incoming,
                                  gpointer data) {
    // Only incoming method calls are swallowed. Replies must pass, or the constructor's own
    // RequestName would never see its answer. The caller gets no error reply either, so it waits
    // until its own time-out.
    if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
      static_cast<std::atomic<int>*>(data)->fetch_add(1);
      glib::Object<GDBusMessage> dropped(message);  // a filter that drops a message frees it
      return nullptr;
    }
    return message;
  }

  Connection connection_;
  guint filter_ = 0;
  // Atomic because GDBus runs filters on its worker thread while the test reads the count from its
  // own.
  std::atomic<int> calls_{0};
  bool owned_ = false;
};

// Every file under root whose bytes contain the text, as ASCII or UTF-16.
std::vector<std::string> files_containing(const std::string& root, const std::string& text) {
  const Bytes wide = ascii_utf16(text);
  // Held as a std::string with its zero bytes, so the same find works for both encodings; building
  // it from a C string would stop at the first zero.
  const std::string wide_text(wide.begin(), wide.end());
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Errors are taken as codes, so an entry that disappears during the walk is skipped instead of
    // throwing.
    if (ec || !it->is_regular_file(ec)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.find(text) != std::string::npos || bytes.find(wide_text) != std::string::npos) {
      found.push_back(it->path().string());
    }
  }
  return found;
}

// A home of its own for a child, so a test can see what it writes.
std::map<std::string, std::string> private_home(const std::string& root) {
  // Home, runtime, data, config and cache all lie under root, so one files_containing(root, ...)
  // covers the places a child would normally write to.
  for (const char* d : {"/home", "/xdg", "/data", "/config", "/cache"}) {
    std::filesystem::create_directories(root + d);
  }
  // The XDG rules require the runtime directory to be accessible by its owner only.
  std::filesystem::permissions(root + "/xdg", std::filesystem::perms::owner_all);
  return {{"HOME", root + "/home"},
          {"XDG_RUNTIME_DIR", root + "/xdg"},
          {"XDG_DATA_HOME", root + "/data"},
          {"XDG_CONFIG_HOME", root + "/config"},
          {"XDG_CACHE_HOME", root + "/cache"}};
}

// ---- inspection of the real keyring, through libsecret directly.

const SecretSchema& credential_schema() {
  // Static because callers receive a reference to it. libsecret records the schema name as the
  // item's "xdg:schema" attribute, which the first test checks on items written by the store. The
  // null name ends the attribute list.
  static const SecretSchema schema = {
      "com.brindlow.Credential",
      SECRET_SCHEMA_NONE,
      {
          {"target", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
  };
  return schema;
}

struct StoredItem {
  std::string path;
  std::string label;
  std::map<std::string, std::string> attributes;
  Bytes secret;
};

using SecretValueRef = Owned<SecretValue, secret_value_unref>;

SecretService* keyring() {
  // The shared instance, kept for the process.
  return secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, nullptr);
}

// Asks which collection the "default" alias points to instead of assuming a name. An empty string
// means there is none, and SetUp turns that into a failure.
std::string default_collection_path() {
  glib::Object<SecretCollection> c(secret_collection_for_alias_sync(
      keyring(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, nullptr));
  if (!c) return {};
  return g_dbus_proxy_get_object_path(G_DBUS_PROXY(c.get()));
}

// Every item of every collection whose target attribute is kTarget.
std::vector<StoredItem> stored_items() {
  std::vector<StoredItem> items;
  // Built without free functions, so the table only borrows its strings. The literals and kTarget
  // outlive it, and the casts merely satisfy the C signature.
  glib::HashTable attrs(g_hash_table_new(g_str_hash, g_str_equal));
  g_hash_table_insert(attrs.get(), const_cast<char*>("target"), const_cast<char*>(kTarget));
  glib::Error error;
  // No schema is given, so the target attribute alone decides and a credential stored under
  // another schema would show up too. SECRET_SEARCH_ALL asks for every match instead of one, which
  // is what lets the tests notice a duplicate.
  glib::ObjectList found(secret_service_search_sync(
      keyring(), nullptr, attrs.get(),
      static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS), nullptr,
      error.out()));
  if (error) {
    ADD_FAILURE() << "searching the keyring failed: " << error->message;
    return items;
  }
  for (GList* l = found.get(); l; l = l->next) {
    auto* item = SECRET_ITEM(l->data);
    StoredItem s;
    s.path = g_dbus_proxy_get_object_path(G_DBUS_PROXY(item));
    s.label = glib::take_string(secret_item_get_label(item));
    glib::HashTable item_attrs(secret_item_get_attributes(item));
    GHashTableIter it;
    gpointer k, v;
    g_hash_table_iter_init(&it, item_attrs.get());
    while (g_hash_table_iter_next(&it, &k, &v)) {
      s.attributes[static_cast<char*>(k)] = static_cast<char*>(v);
    }
    // The value is null when the secret was not loaded, as for a locked item; the record is then
    // kept with empty bytes. The length is passed along because UTF-16 text contains zero bytes.
    if (SecretValueRef value{secret_item_get_secret(item)}) {
      gsize length = 0;
      const auto* bytes =
          reinterpret_cast<const std::uint8_t*>(secret_value_get(value.get(), &length));
      s.secret.assign(bytes, bytes + length);
    }
    items.push_back(std::move(s));
  }
  return items;
}

// Writes a credential the way another program might, with any secret bytes.
void put_raw_secret(const Bytes& secret) {
  // A failed ASSERT leaves only this helper, not the calling test, so the caller has to check
  // afterwards that the item exists.
  glib::Error error;
  glib::Object<SecretCollection> c(secret_collection_for_alias_sync(
      keyring(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, error.out()));
  ASSERT_TRUE(c) << glib::message_of(error, "no default collection");
  glib::HashTable attrs(g_hash_table_new(g_str_hash, g_str_equal));
  g_hash_table_insert(attrs.get(), const_cast<char*>("target"), const_cast<char*>(kTarget));
  g_hash_table_insert(attrs.get(), const_cast<char*>("service"),
                      const_cast<char*>("com.brindlow.app"));
  g_hash_table_insert(attrs.get(), const_cast<char*>("user"), const_cast<char*>("native-session"));
  // The size is explicit because a negative one would make libsecret treat the bytes as
  // null-terminated text and stop at the first zero.
  SecretValueRef value(secret_value_new(reinterpret_cast<const gchar*>(secret.data()),
                                        static_cast<gssize>(secret.size()),
                                        "application/octet-stream"));
  glib::Object<SecretItem> item(secret_item_create_sync(c.get(), &credential_schema(), attrs.get(),
                                                        kTarget, value.get(),
                                                        SECRET_ITEM_CREATE_REPLACE, nullptr,
                                                        error.out()));
  ASSERT_TRUE(item) << glib::message_of(error, "");
}

class AuthStoreSecretService : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Both an unset and an empty variable count as no bus.
    ASSERT_TRUE(bus && *bus) << "no session bus: run the integration tests inside "
                                "scripts/with-test-env (a D-Bus session with gnome-keyring)";
    auto entry = platform::credentials().open({kTarget, "com.brindlow.app", "native-session"});
    ASSERT_TRUE(entry) << "no Secret Service on the session bus " << bus
                       << ": run inside scripts/with-test-env";
    ASSERT_FALSE(default_collection_path().empty()) << "the keyring has no default collection";
    // Gives each test an empty store, and shows that the collection can be changed at all before a
    // test blames the store for it.
    auto cleared = clear_auth_token(app);
    ASSERT_TRUE(cleared) << cleared.error() << " (is the default collection unlocked?)";
  }
  // Runs after a failed test as well. The result is ignored because the next SetUp clears again
  // and checks it.
  void TearDown() override { (void)clear_auth_token(app); }

  testing::RecordingApp app{manifest::make_context()};
};

TEST_F(AuthStoreSecretService, StoresReplacesReadsAndClearsInTheDefaultCollection) {
  // Mixes upper and lower case, digits, '-' and '_', so a change of case or a dropped character
  // would show, as it might not with a token of one repeated letter.
  const std::string first = "bw_" + std::string("Zq-9_xY0aB1cD2eF3gH4iJ5kL6mN7oP8qR9sT0uV1wX");
  ASSERT_TRUE(store_auth_token(app, first));

  auto items = stored_items();
  ASSERT_EQ(items.size(), 1u);
  const StoredItem& item = items[0];
  // In the persistent default collection (the login keyring), not the
  // in-memory session collection.
  const std::string collection = default_collection_path();
  // The slash is part of the comparison, so a collection whose path merely begins with the same
  // text, such as ".../login2" against ".../login", does not pass.
  EXPECT_EQ(item.path.substr(0, collection.size() + 1), collection + "/") << item.path;
  EXPECT_EQ(item.path.find("/collection/session/"), std::string::npos) << item.path;
  EXPECT_EQ(item.attributes.at("target"), kTarget);
  EXPECT_EQ(item.attributes.at("service"), "com.brindlow.app");
  EXPECT_EQ(item.attributes.at("user"), "native-session");
  EXPECT_EQ(item.attributes.at("xdg:schema"), "com.brindlow.Credential");
  EXPECT_EQ(item.label, kTarget);
  // 46 characters at two bytes each, with no byte-order mark and no terminator.
  EXPECT_EQ(item.secret.size(), 92u);
  EXPECT_EQ(item.secret, ascii_utf16(first));

  auto read = read_auth_token(app);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, first);

  ASSERT_TRUE(store_auth_token(app, token_of('B')));
  items = stored_items();
  ASSERT_EQ(items.size(), 1u) << "storing again added a second credential";
  EXPECT_EQ(items[0].secret, ascii_utf16(token_of('B')));
  read = read_auth_token(app);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, token_of('B'));

  ASSERT_TRUE(clear_auth_token(app));
  EXPECT_TRUE(stored_items().empty());
  read = read_auth_token(app);
  ASSERT_TRUE(read) << read.error();
  // The read succeeds and holds an empty optional: having no credential is a normal answer, not an
  // error.
  EXPECT_FALSE(*read);
  EXPECT_TRUE(clear_auth_token(app)) << "clearing with nothing stored";
}

TEST_F(AuthStoreSecretService, RefusedTokensLeaveTheStoredCredentialUntouched) {
  ASSERT_TRUE(store_auth_token(app, token_of('E')));
  // One character too short, one too long, and the right length with the wrong prefix, so each
  // case breaks a single rule.
  for (const std::string& token :
       {"bw_" + std::string(42, 'A'), "bw_" + std::string(44, 'A'), "xy_" + std::string(43, 'A')}) {
    auto stored = store_auth_token(app, token);
    ASSERT_FALSE(stored) << token;
    EXPECT_EQ(stored.error(), "Invalid Brindlow session");
  }
  // Reading the first token back shows that the refusals neither replaced nor removed it.
  auto read = read_auth_token(app);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, token_of('E'));
}

TEST_F(AuthStoreSecretService, AnOddLengthSecretIsAReadFailure) {
  // Cuts the last two-byte unit in half: 46 × 2 = 92 bytes, less one. The store writes whole
  // units, so such a secret has to be put in through libsecret.
  Bytes odd = ascii_utf16(token_of('A'));
  odd.pop_back();  // 91 bytes
  put_raw_secret(odd);
  ASSERT_EQ(stored_items().size(), 1u);

  auto read = read_auth_token(app);
  ASSERT_FALSE(read) << "read as " << (*read ? **read : "null");
  EXPECT_EQ(read.error(), kReadFailed);

  // Clearing does not depend on the secret being readable, so a damaged credential can still be
  // removed.
  EXPECT_TRUE(clear_auth_token(app));
  EXPECT_TRUE(stored_items().empty());
}

// The commands in a child process, against situations the tests build.
TEST(AuthStoreWithoutKeyring, NoSessionBusFailsClosed) {
  const std::string root = brindlow::testing::temp_dir();
  auto env = private_home(root);
  // Points at a socket that does not exist. Removing the variable instead could let GDBus look for
  // a bus elsewhere.
  env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + root + "/no-bus-here";
  const std::string token = token_of('Q');

  // Storing is attempted first, so the token has had its chance to reach the disk before the
  // directory is searched for it.
  auto lines = probe({"store " + token, "read", "clear"}, env);

  EXPECT_EQ(lines, (std::vector<std::string>{"store: error: " + std::string(kUnavailable),
                                             "read: error: " + std::string(kUnavailable),
                                             "clear: error: " + std::string(kUnavailable)}));
  // Nothing fell back to a file.
  EXPECT_TRUE(files_containing(root, token).empty());
  std::filesystem::remove_all(root);
}

TEST(AuthStoreWithoutKeyring, ABusWithoutASecretServiceFailsClosed) {
  PrivateBus bus;
  ASSERT_TRUE(bus.connection()) << "could not start a private dbus-daemon";
  const std::string root = brindlow::testing::temp_dir();
  auto env = private_home(root);
  // The bus itself accepts connections here; what is missing is an owner for the Secret Service
  // name, and the bus has no service file to start one from.
  env["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
  const std::string token = token_of('Q');

  auto lines = probe({"store " + token, "read", "clear"}, env);

  EXPECT_EQ(lines, (std::vector<std::string>{"store: error: " + std::string(kUnavailable),
                                             "read: error: " + std::string(kUnavailable),
                                             "clear: error: " + std::string(kUnavailable)}));
  EXPECT_TRUE(files_containing(root, token).empty());
  std::filesystem::remove_all(root);
}

// A Secret Service that takes every call and never answers: each command
// gives up at its time-out, and the lock is free again for the next one.
TEST(AuthStoreWithoutKeyring, ASecretServiceThatNeverAnswersTimesOut) {
  PrivateBus bus;
  ASSERT_TRUE(bus.connection()) << "could not start a private dbus-daemon";
  // Owning the name makes the service look present to clients, so their calls are delivered and
  // then left unanswered.
  SilentOwner service(bus.address(), "org.freedesktop.secrets");
  ASSERT_TRUE(service.owned());
  const std::string root = brindlow::testing::temp_dir();
  auto env = private_home(root);
  env["DBUS_SESSION_BUS_ADDRESS"] = bus.address();

  // All three time-outs together have to fit into the default 60 seconds of probe, or the run
  // counts as a hang.
  auto lines = probe({"read", "store " + token_of('Q'), "clear"}, env);

  EXPECT_EQ(lines, (std::vector<std::string>{"read: error: " + std::string(kUnavailable),
                                             "store: error: " + std::string(kUnavailable),
                                             "clear: error: " + std::string(kUnavailable)}));
  // The messages are the same as with no service at all; the call count is what proves that this
  // test exercised the silent one.
  EXPECT_GT(service.calls(), 0) << "the commands never reached the service";
  std::filesystem::remove_all(root);
}

// A keyring of the test's own whose default collection gets locked: every
// command fails at once with its own text, and nothing asks for the password
// (the test holds the keyring's prompter name and sees every call to it).
TEST(AuthStoreWithoutKeyring, ALockedDefaultCollectionFailsWithoutPrompting) {
  PrivateBus bus;
  ASSERT_TRUE(bus.connection()) << "could not start a private dbus-daemon";
  // Taken before the keyring daemon starts, so that a prompt it might request would arrive here
  // and be counted.
  SilentOwner prompter(bus.address(), "org.gnome.keyring.SystemPrompter");
  ASSERT_TRUE(prompter.owned());
  const std::string root = brindlow::testing::temp_dir();
  auto env = private_home(root);
  env["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
  env["DISPLAY"] = "";
  env["WAYLAND_DISPLAY"] = "";
  // Bash is needed for the here-string, which hands the daemon its unlock password on standard
  // input. exec replaces the shell, so the later kill reaches the daemon and not a parent shell.
  brindlow::testing::Child keyring_daemon(
      "/bin/bash",
      {"-c", "exec gnome-keyring-daemon --foreground --unlock --components=secrets <<<test"}, env);
  std::string collection;
  ASSERT_TRUE(brindlow::testing::wait_until(
      [&] {
        // The name can be owned before the default collection exists, so the alias is polled as
        // well; ReadAlias answers "/" while it points to nothing.
        if (!has_owner(bus.connection(), "org.freedesktop.secrets")) return false;
        auto reply = call(bus.connection(), "org.freedesktop.secrets", "/org/freedesktop/secrets",
                          "org.freedesktop.Secret.Service", "ReadAlias",
                          g_variant_new("(s)", "default"));
        if (!reply) return false;
        const gchar* path = nullptr;
        g_variant_get(reply.get(), "(&o)", &path);
        // The "&o" format only borrows the path from the reply, so it is copied before the reply
        // is released.
        collection = path;
        return collection != "/";
      },
      20s))
      << "the test's keyring did not start: " << keyring_daemon.err();

  // Shows that this keyring works while unlocked, so the failures further down come from the lock
  // and not from the set-up.
  auto stored = probe({"store " + token_of('E'), "read"}, env);
  ASSERT_EQ(stored, (std::vector<std::string>{"store: ok", "read: token: " + token_of('E')}));

  std::string error;
  const gchar* to_lock[] = {collection.c_str()};
  ASSERT_TRUE(call(bus.connection(), "org.freedesktop.secrets", "/org/freedesktop/secrets",
                   "org.freedesktop.Secret.Service", "Lock",
                   g_variant_new("(@ao)", g_variant_new_objv(to_lock, 1)), &error))
      << error;
  // A Lock call that succeeds does not by itself prove that the collection was locked, so the
  // property is read back before the commands are judged.
  auto locked = call(bus.connection(), "org.freedesktop.secrets", collection.c_str(),
                     "org.freedesktop.DBus.Properties", "Get",
                     g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"));
  ASSERT_TRUE(locked);
  GVariant* value = nullptr;
  g_variant_get(locked.get(), "(v)", &value);
  // Unpacking "(v)" hands over a reference of its own, which this owner releases.
  Variant inner(value);
  EXPECT_TRUE(g_variant_get_boolean(inner.get()));

  auto lines = probe({"read", "store " + token_of('N'), "clear"}, env);

  // Each command reports its own failure and not kUnavailable, since the service was reached and
  // answered.
  EXPECT_EQ(lines, (std::vector<std::string>{"read: error: " + std::string(kReadFailed),
                                             "store: error: Could not save your secure session",
                                             "clear: error: Could not clear your secure session"}));
  EXPECT_EQ(prompter.calls(), 0) << "a command asked for the keyring password";
  keyring_daemon.kill();
  // Waits for the daemon to end so that it is not still writing under root while the directory is
  // removed.
  keyring_daemon.wait(5s);
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace brindlow::auth_store
