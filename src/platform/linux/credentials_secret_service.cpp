// The credential store on the Secret Service (gnome-keyring and its peers),
// through libsecret.
//
// - A credential is one item in the default, persistent collection (the
//   "default" alias, normally the login keyring), found by the attributes
//   target, service and user of our schema. Its secret is stored as raw bytes
//   ("application/octet-stream"), exactly as the caller passes them.
// - Nothing here ever unlocks or prompts: searches do not unlock, and a locked
//   collection or item is a failure, reported at once. The user unlocks the
//   keyring in their desktop and retries.
// - Every call is bounded: the asynchronous libsecret steps run on a private
//   main context that the calling thread iterates, and a deadline cancels the
//   pending D-Bus call. A call that runs out of time fails like any other.
// - The Secret Service is called directly, never through libsecret's generic
//   backend selection, so there is no silent fall-back to a file. Without a
//   session bus or a Secret Service on it, opening an entry fails.
#include <libsecret/secret.h>

#include <chrono>
#include <memory>
#include <utility>

#include "common/owned.h"
#include "platform/credentials.h"

namespace brindlow::platform {
namespace {

using namespace std::chrono_literals;

// The most one call (open, read, write, remove) may take.
constexpr std::chrono::milliseconds kCallTimeout = 5000ms;
// After the deadline has cancelled a step, how long to wait for it to wind
// down before it is abandoned.
constexpr std::chrono::milliseconds kWindDown = 1000ms;

using OwnedValue = Owned<SecretValue, secret_value_unref>;

const SecretSchema& credential_schema() {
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

// One call into the Secret Service, bounded by a deadline. While it lives,
// the entry's main context is this thread's default, so every asynchronous
// step started here reports back on it; waiting iterates that context. At the
// deadline the cancellable is cancelled, which ends a pending D-Bus call at
// once; a step that still has not ended a little later is abandoned.
class BoundedCall {
 public:
  BoundedCall(GMainContext* context, std::chrono::milliseconds timeout)
      : context_(context), cancellable_(g_cancellable_new()) {
    g_main_context_push_thread_default(context_);
    deadline_ = glib::timeout(timeout, &BoundedCall::on_deadline, this, context_);
    abandon_ = glib::timeout(timeout + kWindDown, &BoundedCall::on_abandon, this, context_);
  }

  BoundedCall(const BoundedCall&) = delete;
  BoundedCall& operator=(const BoundedCall&) = delete;

  ~BoundedCall() {
    // The call is over: its timers go before the context is drained.
    deadline_.reset();
    abandon_.reset();
    // Let steps that ended with the cancellation deliver their results now,
    // so nothing is left queued for the next call on this context.
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_pop_thread_default(context_);
  }

  GCancellable* cancellable() const { return cancellable_.get(); }

  // Starts one asynchronous step with start(callback, user_data) and waits
  // for its result. Null when the call has been abandoned.
  template <class Start>
  glib::Object<GAsyncResult> step(Start&& start) {
    if (abandoned_) return nullptr;
    auto* slot = new Slot();
    start(&Slot::on_ready, static_cast<gpointer>(slot));
    while (!slot->result && !abandoned_) g_main_context_iteration(context_, TRUE);
    if (!slot->result) {
      // The step may still end one day; the slot then frees itself.
      slot->orphaned = true;
      return nullptr;
    }
    glib::Object<GAsyncResult> result = std::move(slot->result);
    delete slot;
    return result;
  }

 private:
  struct Slot {
    glib::Object<GAsyncResult> result;
    bool orphaned = false;
    static void on_ready(GObject*, GAsyncResult* result, gpointer data) {
      auto* slot = static_cast<Slot*>(data);
      if (slot->orphaned) {
        delete slot;
        return;
      }
      slot->result = glib::ref(result);
    }
  };

  static gboolean on_deadline(gpointer data) {
    g_cancellable_cancel(static_cast<BoundedCall*>(data)->cancellable_.get());
    return G_SOURCE_REMOVE;
  }

  static gboolean on_abandon(gpointer data) {
    auto* self = static_cast<BoundedCall*>(data);
    self->abandoned_ = true;
    g_cancellable_cancel(self->cancellable_.get());
    return G_SOURCE_REMOVE;
  }

  GMainContext* context_;
  glib::Object<GCancellable> cancellable_;
  glib::Source deadline_;
  glib::Source abandon_;
  bool abandoned_ = false;
};

class SecretServiceEntry final : public CredentialEntry {
 public:
  SecretServiceEntry(glib::MainContext context, glib::Object<SecretService> service,
                     glib::Object<SecretCollection> collection, CredentialId id,
                     std::chrono::milliseconds timeout)
      : context_(std::move(context)),
        service_(std::move(service)),
        collection_(std::move(collection)),
        id_(std::move(id)),
        timeout_(timeout) {}

  ~SecretServiceEntry() override {
    // The proxies were made on this entry's context; release them before it.
    collection_.reset();
    service_.reset();
  }

  std::expected<std::vector<std::uint8_t>, CredentialError> read() override {
    // Without a default collection nothing can have been stored.
    if (!collection_) return std::unexpected(CredentialError::not_found);
    BoundedCall call(context_.get(), timeout_);
    auto items = search(call, SECRET_SEARCH_NONE);
    if (!items) return std::unexpected(items.error());
    if (!*items) return std::unexpected(absent());
    auto* item = SECRET_ITEM((*items)->data);
    if (secret_item_get_locked(item)) return std::unexpected(CredentialError::failed);

    auto loaded = call.step([&](GAsyncReadyCallback cb, gpointer data) {
      secret_item_load_secret(item, call.cancellable(), cb, data);
    });
    glib::Error error;
    if (!loaded || !secret_item_load_secret_finish(item, loaded.get(), error.out())) {
      return std::unexpected(CredentialError::failed);
    }
    OwnedValue value(secret_item_get_secret(item));
    if (!value) return std::unexpected(CredentialError::failed);
    gsize length = 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(secret_value_get(value.get(), &length));
    if (!bytes && length != 0) return std::unexpected(CredentialError::failed);
    return std::vector<std::uint8_t>(bytes, bytes + length);
  }

  std::expected<void, CredentialError> write(std::span<const std::uint8_t> secret) override {
    // Storing into a locked collection would ask to unlock it: refuse instead.
    if (!collection_ || secret_collection_get_locked(collection_.get())) {
      return std::unexpected(CredentialError::failed);
    }
    BoundedCall call(context_.get(), timeout_);
    OwnedValue value(secret_value_new(reinterpret_cast<const gchar*>(secret.data()),
                                      static_cast<gssize>(secret.size()),
                                      "application/octet-stream"));
    glib::HashTable attrs = attributes();
    auto created = call.step([&](GAsyncReadyCallback cb, gpointer data) {
      secret_item_create(collection_.get(), &credential_schema(), attrs.get(), id_.target.c_str(),
                         value.get(), SECRET_ITEM_CREATE_REPLACE, call.cancellable(), cb, data);
    });
    if (!created) return std::unexpected(CredentialError::failed);
    glib::Error error;
    glib::Object<SecretItem> item(secret_item_create_finish(created.get(), error.out()));
    if (!item) return std::unexpected(CredentialError::failed);
    return {};
  }

  std::expected<void, CredentialError> remove() override {
    if (!collection_) return std::unexpected(CredentialError::not_found);
    BoundedCall call(context_.get(), timeout_);
    auto items = search(call, SECRET_SEARCH_ALL);
    if (!items) return std::unexpected(items.error());
    if (!*items) return std::unexpected(absent());
    for (GList* l = items->get(); l; l = l->next) {
      if (secret_item_get_locked(SECRET_ITEM(l->data))) {
        return std::unexpected(CredentialError::failed);
      }
    }
    for (GList* l = items->get(); l; l = l->next) {
      auto* item = SECRET_ITEM(l->data);
      auto deleted = call.step([&](GAsyncReadyCallback cb, gpointer data) {
        secret_item_delete(item, call.cancellable(), cb, data);
      });
      glib::Error error;
      if (!deleted || !secret_item_delete_finish(item, deleted.get(), error.out())) {
        return std::unexpected(CredentialError::failed);
      }
    }
    return {};
  }

 private:
  glib::HashTable attributes() const {
    glib::HashTable attrs(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(attrs.get(), const_cast<char*>("target"), const_cast<char*>(id_.target.c_str()));
    g_hash_table_insert(attrs.get(), const_cast<char*>("service"), const_cast<char*>(id_.service.c_str()));
    g_hash_table_insert(attrs.get(), const_cast<char*>("user"), const_cast<char*>(id_.user.c_str()));
    return attrs;
  }

  // The matching items of the default collection, without unlocking anything.
  std::expected<glib::ObjectList, CredentialError> search(BoundedCall& call,
                                                         SecretSearchFlags flags) {
    glib::HashTable attrs = attributes();
    auto found = call.step([&](GAsyncReadyCallback cb, gpointer data) {
      secret_collection_search(collection_.get(), &credential_schema(), attrs.get(), flags,
                               call.cancellable(), cb, data);
    });
    if (!found) return std::unexpected(CredentialError::failed);
    glib::Error error;
    glib::ObjectList items(
        secret_collection_search_finish(collection_.get(), found.get(), error.out()));
    if (error) return std::unexpected(CredentialError::failed);
    return items;
  }

  // Nothing matched. A locked collection may hide its items from a search,
  // so that is not proof that the credential does not exist.
  CredentialError absent() const {
    return secret_collection_get_locked(collection_.get()) ? CredentialError::failed
                                                           : CredentialError::not_found;
  }

  glib::MainContext context_;
  glib::Object<SecretService> service_;
  glib::Object<SecretCollection> collection_;
  CredentialId id_;
  std::chrono::milliseconds timeout_;
};

class SecretServiceStore final : public CredentialStore {
 public:
  explicit SecretServiceStore(std::chrono::milliseconds timeout) : timeout_(timeout) {}

  std::expected<std::unique_ptr<CredentialEntry>, CredentialError> open(
      const CredentialId& id) override {
    glib::MainContext context(g_main_context_new());
    glib::Object<SecretService> service;
    glib::Object<SecretCollection> collection;
    {
      BoundedCall call(context.get(), timeout_);
      // A service connection of our own (not libsecret's shared one), with
      // a session that encrypts the secrets on the bus.
      auto opened = call.step([&](GAsyncReadyCallback cb, gpointer data) {
        secret_service_open(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION,
                            call.cancellable(), cb, data);
      });
      if (!opened) return std::unexpected(CredentialError::unavailable);
      glib::Error error;
      service.reset(secret_service_open_finish(opened.get(), error.out()));
      if (!service) return std::unexpected(CredentialError::unavailable);

      auto found = call.step([&](GAsyncReadyCallback cb, gpointer data) {
        secret_collection_for_alias(service.get(), SECRET_COLLECTION_DEFAULT,
                                    SECRET_COLLECTION_NONE, call.cancellable(), cb, data);
      });
      if (!found) return std::unexpected(CredentialError::unavailable);
      collection.reset(secret_collection_for_alias_finish(found.get(), error.out()));
      if (error) return std::unexpected(CredentialError::unavailable);
    }
    return std::make_unique<SecretServiceEntry>(std::move(context), std::move(service),
                                                std::move(collection), id, timeout_);
  }

 private:
  std::chrono::milliseconds timeout_;
};

}  // namespace

CredentialStore& credentials() {
  static SecretServiceStore* store = new SecretServiceStore(kCallTimeout);  // lives until exit
  return *store;
}

}  // namespace brindlow::platform
