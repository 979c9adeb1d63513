// The session-token store against the in-memory credential store: what is
// stored where and how, which tokens are refused, the error texts, and the
// lock that serialises (and, once broken, refuses) every access.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "auth_store/auth_store.h"
#include "auth_store/session_store.h"
#include "manifest.h"
#include "support/recording_app.h"
#include "common/log.h"
#include "lib/commands.h"
#include "platform/fake/credentials_fake.h"
#include "support/fake_host.h"
#include "support/log_capture.h"

namespace brindlow::auth_store {
namespace {

using platform::CredentialError;
using platform::fake::CredentialCall;
using platform::fake::fake_credentials;
using Bytes = std::vector<std::uint8_t>;

// The entry name the commands use for the context of make_context(): the user "native-session", a
// dot, then the application identifier as the service.
constexpr const char* kTarget = "native-session.com.brindlow.app";

// Builds a token that passes the check: 3 bytes of prefix and 43 of fill make the required 46.
// Different fill characters let a test tell which write is in the store.
std::string token_of(char fill) { return "bw_" + std::string(43, fill); }

// Little-endian UTF-16 code units, written out by hand.
Bytes units(std::initializer_list<char16_t> us) {
  Bytes out;
  for (char16_t u : us) {
    // Low byte first: 0xd83d becomes 0x3d, 0xd8.
    out.push_back(static_cast<std::uint8_t>(u & 0xff));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  return out;
}

// Widens each byte to a code unit with a zero high byte, which is right for ASCII only; a 46-byte
// token gives 92 bytes. It does not call encode_utf16le, so the expected secrets do not depend on
// the encoder under test.
Bytes ascii_utf16(std::string_view s) {
  Bytes out;
  for (char c : s) {
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(0);
  }
  return out;
}

// The identity under which tests plant a secret directly. It has to match what the commands derive
// from the context of `app`, or they would not find the planted entry.
platform::CredentialId session_id() { return session_credential("com.brindlow.app"); }

// The fake credential store is shared by the whole process, so it is reset on both sides of each
// test; otherwise entries and injected failures would leak into the next one. The log sink is
// process-wide too and is taken out afterwards. GoogleTest builds a new fixture object per test,
// so `app` starts without recorded events.
class AuthStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { fake_credentials().reset(); }
  void TearDown() override {
    fake_credentials().reset();
    log::set_sink({});
  }

  testing::RecordingApp app{manifest::make_context()};
};

// Follows one token through store, read and clear, looking at the raw entry in between. The log
// capture is set up first, so it covers all three commands.
TEST_F(AuthStoreTest, StoresTheTokenAsUtf16UnderTheSessionCredential) {
  testing::LogCapture logs;
  const std::string token = "bw_" + std::string("Zq-9_xY0aB1cD2eF3gH4iJ5kL6mN7oP8qR9sT0uV1wX");
  ASSERT_EQ(token.size(), 46u);

  ASSERT_TRUE(store_auth_token(app, token));

  auto stored = fake_credentials().find(kTarget);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->id.target, kTarget);
  EXPECT_EQ(stored->id.user, "native-session");
  EXPECT_EQ(stored->id.service, "com.brindlow.app");
  // 46 ASCII characters at two bytes each, which leaves no room for a byte order mark or a
  // terminator.
  EXPECT_EQ(stored->secret.size(), 92u);
  EXPECT_EQ(stored->secret, ascii_utf16(token));
  EXPECT_EQ(fake_credentials().size(), 1u);

  auto read = read_auth_token(app);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, token);

  ASSERT_TRUE(clear_auth_token(app));
  EXPECT_FALSE(fake_credentials().find(kTarget));

  // The token must not show up in the message of any record logged while it was stored, read or
  // cleared. The failing message is printed to help find the place that logged it.
  for (const auto& r : logs.records()) EXPECT_EQ(r.message.find(token), std::string::npos) << r.message;
}

// Uses a second app with another identifier. The entry has to move with the identifier, and the
// absence of kTarget shows that nothing was also written under the usual name.
TEST_F(AuthStoreTest, TheServiceIsTheApplicationIdentifier) {
  desktop::Context context = manifest::make_context();
  context.identifier = "org.example.other";
  testing::RecordingApp other(context);

  ASSERT_TRUE(store_auth_token(other, token_of('A')));

  auto stored = fake_credentials().find("native-session.org.example.other");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->id.service, "org.example.other");
  EXPECT_FALSE(fake_credentials().find(kTarget));
}

// A count of one after two stores shows that the second write went over the first entry instead of
// adding another.
TEST_F(AuthStoreTest, StoringAgainReplacesTheToken) {
  ASSERT_TRUE(store_auth_token(app, token_of('A')));
  ASSERT_TRUE(store_auth_token(app, token_of('B')));

  EXPECT_EQ(fake_credentials().size(), 1u);
  auto read = read_auth_token(app);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, token_of('B'));
}

// Only the byte length and the first three bytes are checked here.
TEST_F(AuthStoreTest, AcceptsAnyTokenOfTheRightPrefixAndByteLength) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"outside the Base64 alphabet", "bw_" + std::string(43, '*')},
      {"spaces and padding", "bw_" + std::string(41, ' ') + "=="},
      // 45 characters, 46 bytes of UTF-8.
      {"a two-byte character", "bw_" + std::string(41, 'a') + "\xc3\xa9"},
  };
  // The store is not reset between the cases, so each token replaces the one before. The checks
  // after the loop look at what the last case left behind; a case added at the end would change
  // them.
  for (const auto& [name, token] : cases) {
    SCOPED_TRACE(name);
    ASSERT_EQ(token.size(), 46u);
    ASSERT_TRUE(store_auth_token(app, token));
    auto read = read_auth_token(app);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, token);
  }
  // The two-byte character is one UTF-16 code unit: 45 units, 90 bytes.
  auto stored = fake_credentials().find(kTarget);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->secret.size(), 90u);
  // The prefix and 41 letters are 44 units and fill bytes 0 to 87. The last unit, U+00E9,
  // therefore sits at 88 and 89, low byte first.
  EXPECT_EQ(stored->secret[88], 0xe9);
  EXPECT_EQ(stored->secret[89], 0x00);
}

// Each case starts with a valid entry already in place, so a refused token that overwrote or
// removed it would be noticed.
TEST_F(AuthStoreTest, RefusedTokensLeaveTheStoredCredentialUntouched) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"45 characters", "bw_" + std::string(42, 'A')},
      {"47 characters", "bw_" + std::string(44, 'A')},
      {"wrong prefix letters", "xy_" + std::string(43, 'A')},
      {"upper-case prefix", "BW_" + std::string(43, 'A')},
      {"prefix without underscore", "bw-" + std::string(43, 'A')},
      {"prefix only", "bw_"},
      {"shorter than the prefix", "bw"},
      {"empty", ""},
      // 46 characters but 47 bytes of UTF-8.
      {"46 characters, 47 bytes", "bw_" + std::string(42, 'a') + "\xc3\xa9"},
  };
  const Bytes existing = ascii_utf16(token_of('E'));
  for (const auto& [name, token] : cases) {
    SCOPED_TRACE(name);
    fake_credentials().reset();
    fake_credentials().put(session_id(), existing);

    auto stored = store_auth_token(app, token);

    ASSERT_FALSE(stored);
    EXPECT_EQ(stored.error(), "Invalid Brindlow session");
    // Planting the entry with put() does not count as a call. Zero calls therefore means the token
    // was checked before the store was even opened.
    EXPECT_EQ(fake_credentials().total_calls(), 0u) << "the store was touched";
    auto kept = fake_credentials().find(kTarget);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->secret, existing);
  }
}

TEST_F(AuthStoreTest, MissingCredentialIsNullForReadAndSuccessForClear) {
  auto read = read_auth_token(app);
  ASSERT_TRUE(read) << read.error();
  // The result has two layers: the outer one says whether the read worked, the inner optional
  // whether there was a credential. No credential is a successful read of an empty optional.
  EXPECT_FALSE(*read);

  EXPECT_TRUE(clear_auth_token(app));
  // One remove call shows that clear really tried to delete, rather than succeeding without asking
  // the store.
  EXPECT_EQ(fake_credentials().calls(CredentialCall::remove), 1u);
}

// The token check belongs to storing only. "hello" would be refused by store_auth_token but is
// returned as it is when it is already in the store.
TEST_F(AuthStoreTest, ReadReturnsWhateverDecodesWithoutCheckingIt) {
  // The pair d83d, de00 stands for 0x10000 + 0x3d * 0x400 + 0x200 = U+1F600, which takes four
  // bytes in UTF-8.
  const std::vector<std::tuple<std::string, Bytes, std::string>> cases = {
      {"a short text", ascii_utf16("hello"), "hello"},
      {"an empty secret", {}, ""},
      {"a character outside the BMP", units({u'b', 0xd83d, 0xde00}), "b\xf0\x9f\x98\x80"},
      {"a CJK character", units({0x4e2d}), "\xe4\xb8\xad"},
  };
  for (const auto& [name, secret, text] : cases) {
    SCOPED_TRACE(name);
    fake_credentials().put(session_id(), secret);
    auto read = read_auth_token(app);
    ASSERT_TRUE(read) << read.error();
    // Checks the inner optional before it is dereferenced. This matters for the empty secret: it
    // must come back as an empty text that is present, not as no credential.
    ASSERT_TRUE(*read) << "read as missing";
    EXPECT_EQ(**read, text);
  }
}

// A damaged secret has to come back as an error. If it were reported as an empty optional, a
// caller could not tell it from a session that was never stored.
TEST_F(AuthStoreTest, UndecodableSecretIsAReadFailureNotAMissingCredential) {
  Bytes odd = ascii_utf16(token_of('A'));
  odd.push_back('A');  // 93 bytes
  const std::vector<std::pair<std::string, Bytes>> cases = {
      {"odd length", odd},
      {"a single byte", {0x41}},
      {"a high surrogate at the end", units({u'a', 0xd800})},
      {"a high surrogate before a non-surrogate", units({0xd800, u'a'})},
      {"a lone low surrogate", units({0xdc00, u'a'})},
  };
  for (const auto& [name, secret] : cases) {
    SCOPED_TRACE(name);
    fake_credentials().reset();
    fake_credentials().put(session_id(), secret);

    auto read = read_auth_token(app);

    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(),
              "Could not read your secure session. Unlock your system keychain and retry.");
    auto kept = fake_credentials().find(kTarget);
    ASSERT_TRUE(kept);
    // The failed read must not tidy up by deleting or rewriting the entry; the same bytes are
    // still there.
    EXPECT_EQ(kept->secret, secret);
    // The failure breaks nothing: the credential can still be cleared.
    EXPECT_TRUE(clear_auth_token(app));
    EXPECT_FALSE(fake_credentials().find(kTarget));
  }
}

// Selects which of the three commands a FailureCase runs, through the switch in the test below.
enum class Command { read, store, clear };

// One row of the failure table: while `command` runs, the credential call `failing` reports
// `error`. A command opens the entry first and then makes its own read, write or remove call, so
// `failing` is either open or the call that belongs to the command.
struct FailureCase {
  std::string name;
  Command command;
  CredentialCall failing;
  CredentialError error;
  // The command's error text, or empty when the command succeeds.
  std::string expected_error;
};

// The step that fails decides the text, not the error code. Any failure to open gives the
// "unavailable" text, while a failure in the later call gives the command's own text, even when
// the code is CredentialError::unavailable. The exception is a delete that finds nothing, which
// counts as success.
TEST_F(AuthStoreTest, StoreFailuresBecomeTheCommandsTextsAndChangeNothing) {
  const std::string unavailable = "Secure session storage is unavailable";
  const std::string read_failed =
      "Could not read your secure session. Unlock your system keychain and retry.";
  const std::vector<FailureCase> cases = {
      {"read: store unreachable", Command::read, CredentialCall::open,
       CredentialError::unavailable, unavailable},
      {"read: open fails otherwise", Command::read, CredentialCall::open, CredentialError::failed,
       unavailable},
      {"read: credential call fails", Command::read, CredentialCall::read,
       CredentialError::failed, read_failed},
      {"read: credential call reports the store gone", Command::read, CredentialCall::read,
       CredentialError::unavailable, read_failed},
      {"store: store unreachable", Command::store, CredentialCall::open,
       CredentialError::unavailable, unavailable},
      {"store: write fails", Command::store, CredentialCall::write, CredentialError::failed,
       "Could not save your secure session"},
      {"store: write reports not found", Command::store, CredentialCall::write,
       CredentialError::not_found, "Could not save your secure session"},
      {"clear: store unreachable", Command::clear, CredentialCall::open,
       CredentialError::unavailable, unavailable},
      {"clear: delete fails", Command::clear, CredentialCall::remove, CredentialError::failed,
       "Could not clear your secure session"},
      {"clear: nothing to delete", Command::clear, CredentialCall::remove,
       CredentialError::not_found, ""},
  };
  const Bytes existing = ascii_utf16(token_of('E'));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake_credentials().reset();
    fake_credentials().put(session_id(), existing);
    // The injected failure stays in force until it is set to nullopt further down. It is set after
    // put(), so the entry is already there when the command runs.
    fake_credentials().fail(c.failing, c.error);

    // Stays empty when the command succeeds, which is what the "nothing to delete" row expects.
    std::string error;
    switch (c.command) {
      case Command::read: {
        auto r = read_auth_token(app);
        if (!r) error = r.error();
        break;
      }
      case Command::store: {
        auto r = store_auth_token(app, token_of('N'));
        if (!r) error = r.error();
        break;
      }
      case Command::clear: {
        auto r = clear_auth_token(app);
        if (!r) error = r.error();
        break;
      }
    }
    EXPECT_EQ(error, c.expected_error);
    auto kept = fake_credentials().find(kTarget);
    ASSERT_TRUE(kept);
    // This holds for the clear that succeeds as well: the injected not_found takes the place of
    // the delete, so the entry survives.
    EXPECT_EQ(kept->secret, existing);

    // An ordinary failure leaves nothing behind: the next call starts afresh.
    fake_credentials().fail(c.failing, std::nullopt);
    auto read = read_auth_token(app);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, token_of('E'));
  }
  // The commands share one process-wide lock. After all ten rows it must still be usable, because
  // an error that is returned, unlike an exception, does not break it.
  EXPECT_FALSE(session_store_lock().broken());
}

// A body that aborts while holding the lock breaks it for good: every later
// read, write and delete is refused without touching the store.
TEST_F(AuthStoreTest, AnAbortedOperationBreaksTheLock) {
  const std::vector<std::pair<std::string, CredentialCall>> cases = {
      {"while opening", CredentialCall::open},
      {"while reading", CredentialCall::read},
      {"while writing", CredentialCall::write},
      {"while deleting", CredentialCall::remove},
  };
  const Bytes existing = ascii_utf16(token_of('E'));
  for (const auto& [name, call] : cases) {
    SCOPED_TRACE(name);
    fake_credentials().reset();
    fake_credentials().put(session_id(), existing);
    // A lock of its own for each case, since a broken one never recovers. Breaking the
    // process-wide lock here would make later cases and tests in this process fail. The *_blocking
    // functions take the lock, the store and the service as arguments, so no app is needed.
    SessionStoreLock lock;
    auto& store = fake_credentials();
    const std::string service = "com.brindlow.app";

    // Makes the chosen call throw. The operation catches the exception, reports it as the
    // "unavailable" text and leaves the lock broken.
    store.throw_in(call, true);
    std::string aborted;
    if (call == CredentialCall::write) {
      aborted = save_token_blocking(lock, store, service, token_of('N')).error();
    } else if (call == CredentialCall::remove) {
      aborted = clear_token_blocking(lock, store, service).error();
    } else {
      // Serves both the open and the read case, as a read makes both calls.
      aborted = read_token_blocking(lock, store, service).error();
    }
    EXPECT_EQ(aborted, "Secure session storage is unavailable");
    EXPECT_TRUE(lock.broken());

    // The store works again from here on, so the refusals below can come only from the lock. Their
    // text also differs: the operation that broke the lock said "unavailable", the later ones say
    // "busy".
    store.throw_in(call, false);
    const std::size_t calls_before = store.total_calls();
    auto read = read_token_blocking(lock, store, service);
    auto saved = save_token_blocking(lock, store, service, token_of('N'));
    auto cleared = clear_token_blocking(lock, store, service);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), "Secure storage is busy");
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), "Secure storage is busy");
    ASSERT_FALSE(cleared);
    EXPECT_EQ(cleared.error(), "Secure storage is busy");
    EXPECT_EQ(store.total_calls(), calls_before) << "a broken lock let an operation through";
    auto kept = store.find(kTarget);
    ASSERT_TRUE(kept);
    // The entry is intact even after the aborted write and delete, so the throw came before either
    // changed anything.
    EXPECT_EQ(kept->secret, existing);
  }
}

// The same through the commands and the process-wide lock, in a process of
// its own (the lock stays broken until the process ends).
TEST_F(AuthStoreTest, TheProcessWideLockStaysBrokenForAllThreeCommands) {
  // In this style GoogleTest starts the test program anew for the child and runs only this test up
  // to the statement, instead of carrying on from a plain fork. The broken lock ends with that
  // child, and the lock of the parent process stays usable.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Expectations that fail inside the child would not fail the test in the parent. The body
  // therefore counts mismatches itself, writes them to standard error and turns the count into the
  // exit code, which is all the parent judges.
  EXPECT_EXIT(
      {
        int failures = 0;
        auto expect = [&](const std::string& what, const std::string& got,
                          const std::string& want) {
          if (got != want) {
            std::cerr << what << ": got \"" << got << "\", want \"" << want << "\"\n";
            ++failures;
          }
        };
        testing::RecordingApp child_app{manifest::make_context()};
        auto& store = fake_credentials();
        store.put(session_id(), ascii_utf16(token_of('E')));
        store.throw_in(CredentialCall::read, true);
        auto aborted = read_auth_token(child_app);
        expect("aborted read", aborted ? "(success)" : aborted.error(),
               "Secure session storage is unavailable");
        store.throw_in(CredentialCall::read, false);
        const std::size_t calls_before = store.total_calls();

        auto read = read_auth_token(child_app);
        expect("read", read ? "(success)" : read.error(), "Secure storage is busy");
        auto saved = store_auth_token(child_app, token_of('N'));
        expect("store", saved ? "(success)" : saved.error(), "Secure storage is busy");
        auto cleared = clear_auth_token(child_app);
        expect("clear", cleared ? "(success)" : cleared.error(), "Secure storage is busy");
        // The token check comes before the lock and still answers.
        auto invalid = store_auth_token(child_app, "bw_short");
        expect("invalid token", invalid ? "(success)" : invalid.error(),
               "Invalid Brindlow session");
        if (store.total_calls() != calls_before) {
          std::cerr << "a broken lock let an operation reach the store\n";
          ++failures;
        }
        std::exit(failures == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// No two operations are ever inside the store at once: from opening the
// entry to the end of the credential call, each has the store to itself.
TEST_F(AuthStoreTest, OperationsAreSerialised) {
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  // Counts the operations between their open call and the credential call that follows. An open
  // that finds the count above zero has met another operation halfway. This relies on each open
  // being followed by exactly one further call; otherwise the count would stay up and later opens
  // would be taken for overlaps.
  fake_credentials().set_hook([&](CredentialCall call) {
    if (call == CredentialCall::open) {
      if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
      return;
    }
    // Yielding here, before the count goes down, lengthens the time an operation is inside and
    // gives other threads a chance to run into it if the lock failed.
    for (int i = 0; i < 50; ++i) std::this_thread::yield();
    inside.fetch_sub(1);
  });

  constexpr int kThreads = 8;
  constexpr int kRounds = 40;
  std::atomic<int> errors{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        bool ok = true;
        // Staggers the commands across the threads: in round 0, thread 0 stores, thread 1 reads
        // and thread 2 clears, and each moves on to the next command every round. All three kinds
        // thus compete with one another.
        switch ((t + i) % 3) {
          case 0:
            // Threads 0 to 7 use the fills 'A' to 'H', so every token written passes the check and
            // a refusal counts as an error.
            ok = store_auth_token(app, token_of(static_cast<char>('A' + t))).has_value();
            break;
          case 1: {
            auto r = read_auth_token(app);
            // A read sees a whole token or none, never part of one.
            ok = r.has_value() && (!*r || ((*r)->size() == 46 && (*r)->starts_with("bw_")));
            break;
          }
          case 2:
            ok = clear_auth_token(app).has_value();
            break;
        }
        if (!ok) errors.fetch_add(1);
      }
    });
  }
  for (auto& th : threads) th.join();

  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(errors.load(), 0);
  // 8 threads times 40 rounds make 320 operations, each opening the entry once. A lower count
  // would mean that some were answered without reaching the store.
  EXPECT_EQ(fake_credentials().calls(CredentialCall::open),
            static_cast<std::size_t>(kThreads * kRounds));
}

// The page's calls, through the bridge and the dispatcher: the replies the
// page sees, and the credential work done off the main thread.
TEST_F(AuthStoreTest, ThePageReachesTheCommandsThroughTheDispatcher) {
  std::mutex ids_mutex;
  std::vector<std::thread::id> store_threads;
  // Notes the thread of each credential call. The calls arrive on other threads than the test's,
  // so the list is guarded by a mutex.
  fake_credentials().set_hook([&](CredentialCall) {
    std::lock_guard lock(ids_mutex);
    store_threads.push_back(std::this_thread::get_id());
  });
  brindlow::testing::FakeHost host;
  desktop::Builder builder(host.take_backend());
  builder.commands(lib::dispatch_command);
  std::vector<std::string> replies;
  std::optional<std::string> stored_while_signed_in;
  host.run(builder,
           brindlow::testing::test_context({"read_auth_token", "store_auth_token",
                                            "clear_auth_token"}),
           [&](desktop::App&) {
             replies.push_back(host.call("read_auth_token", nlohmann::json::object()));
             replies.push_back(host.call("store_auth_token", {{"token", token_of('P')}}));
             replies.push_back(host.call("read_auth_token", nlohmann::json::object()));
             // The context used here has the identifier com.brindlow.test, so the entry is not
             // under kTarget. It has to be looked up at this point, because the clear call below
             // removes it before the run ends.
             if (auto s = fake_credentials().find("native-session.com.brindlow.test")) {
               stored_while_signed_in = s->id.service;
             }
             replies.push_back(host.call("store_auth_token", {{"token", "bw_short"}}));
             replies.push_back(host.call("clear_auth_token", nlohmann::json::object()));
             replies.push_back(host.call("read_auth_token", nlohmann::json::object()));
           });

  // The replies in the order of the calls. A null value appears both for a read without a
  // credential and for store and clear, which have nothing to return; only the third call, the
  // read after the store, carries the token.
  EXPECT_EQ(replies, (std::vector<std::string>{
                         R"({"ok":true,"value":null})",
                         R"({"ok":true,"value":null})",
                         R"({"ok":true,"value":")" + token_of('P') + R"("})",
                         R"({"ok":false,"error":"Invalid Brindlow session"})",
                         R"({"ok":true,"value":null})",
                         R"({"ok":true,"value":null})",
                     }));
  EXPECT_EQ(stored_while_signed_in, "com.brindlow.test");
  std::lock_guard lock(ids_mutex);
  // Without this check the loop below would pass on an empty list, when no credential call had
  // been seen at all.
  EXPECT_FALSE(store_threads.empty());
  for (auto id : store_threads) EXPECT_NE(id, std::this_thread::get_id()) << "ran on the main thread";
}

// Tests the two converters directly, including the empty text and characters of one to four UTF-8
// bytes.
TEST(AuthStoreEncoding, Utf16RoundTripsAndRefusesInvalidUtf8) {
  const std::vector<std::string> texts = {"", "bw_abc", "\xc3\xa9", "\xe4\xb8\xad\xe6\x96\x87",
                                          "\xf0\x9f\x98\x80", "\x7f"};
  for (const auto& text : texts) {
    auto bytes = encode_utf16le(text);
    ASSERT_TRUE(bytes) << text;
    auto back = decode_utf16le(*bytes);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(*back, text);
  }
  // Pins the actual bytes. A round trip alone would also succeed if both directions made the same
  // mistake, such as swapping the bytes of each unit.
  EXPECT_EQ(*encode_utf16le("\xf0\x9f\x98\x80"), units({0xd83d, 0xde00}));

  // Decoded carelessly, several of these would give a plausible number: c0 af would be 0x2f, a
  // plain slash, ed a0 80 would be 0xd800, and f4 90 80 80 would be 0x110000, one past the last
  // code point. The encoder has to fail on them rather than convert or replace them.
  const std::vector<std::string> invalid = {
      "\x80",              // a lone continuation byte
      "\xc3",              // cut short
      "\xc0\xaf",          // overlong
      "\xe0\x80\xaf",      // overlong
      "\xed\xa0\x80",      // a surrogate
      "\xf4\x90\x80\x80",  // beyond U+10FFFF
      "\xff",
  };
  for (const auto& text : invalid) EXPECT_FALSE(encode_utf16le(text)) << "accepted invalid UTF-8";
}

// A token that passes the check but is not UTF-8 (the page cannot send one,
// but the body must not store garbage if it gets one) fails to save.
TEST_F(AuthStoreTest, ATokenThatIsNotUtf8IsNotSaved) {
  // 3 + 42 + 1 = 46 bytes with the right prefix, so the token check lets it through. The byte ff
  // occurs nowhere in UTF-8, so the conversion to UTF-16 is what fails, and the error is the one
  // for saving, not "Invalid Brindlow session".
  std::string token = "bw_" + std::string(42, 'A') + "\xff";
  ASSERT_EQ(token.size(), 46u);
  fake_credentials().put(session_id(), ascii_utf16(token_of('E')));

  auto saved = store_auth_token(app, token);

  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "Could not save your secure session");
  // The earlier token is still in place, and the lock stays usable, since a failed conversion is
  // an ordinary error and not an abort.
  EXPECT_EQ(fake_credentials().find(kTarget)->secret, ascii_utf16(token_of('E')));
  EXPECT_FALSE(session_store_lock().broken());
}

}  // namespace
}  // namespace brindlow::auth_store
