#include "gtk/bridge/bridge.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/call_message.hpp"
#include "core/command_invocation.hpp"
#include "gtk/app_impl.hpp"
#include "gtk/bridge/bridge_scripts.hpp"
#include "gtk/bridge/call_requests.hpp"
#include "gtk/injected_scripts.hpp"
#include "gtk/signal_connection.hpp"
#include "posix/random_hex.hpp"
#include "web_process/module_data.hpp"

namespace shell {

namespace {

// The view's data key under which its bridge is found while connected.
constexpr const char* kBridgeKey = "shell-bridge";
// The context's data key under which its call key is kept (a std::string).
constexpr const char* kCallKeyKey = "shell-call-key";

void forget_call_key(gpointer key) { delete static_cast<std::string*>(key); }

// The item at `index` as text, whole, or nothing when it is not a string: the decoder judges.
MessageItem item_at(JSCValue* array, guint index) {
  g_autoptr(JSCValue) item = jsc_value_object_get_property_at_index(array, index);
  if (!jsc_value_is_string(item)) return std::nullopt;
  g_autoptr(GBytes) bytes = jsc_value_to_string_as_bytes(item);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  return data != nullptr ? std::string(data, size) : std::string();
}

// The message's items as text; a message that is not an array has none.
std::vector<MessageItem> items_of(JSCValue* message) {
  std::vector<MessageItem> items;
  if (!jsc_value_is_array(message)) return items;
  g_autoptr(JSCValue) length_value = jsc_value_object_get_property(message, "length");
  const gint32 length = jsc_value_to_int32(length_value);
  for (gint32 i = 0; i < length; ++i) items.push_back(item_at(message, static_cast<guint>(i)));
  return items;
}

}  // namespace

Bridge::Bridge(App& app, std::string window_label, const PageState& page)
    : app_(app),
      window_label_(std::move(window_label)),
      page_(page),
      pending_(std::make_shared<PendingReplies>()) {}

Bridge::~Bridge() { disconnect(); }

void Bridge::add_scripts(WebKitUserContentManager* scripts, WebKitWebContext* context) {
  const auto* key =
      static_cast<const std::string*>(g_object_get_data(G_OBJECT(context), kCallKeyKey));
  std::optional<std::string> own = random_hex(32);
  call_secret_ = key != nullptr && !key->empty() && own ? *key + *own : std::string();
  injected::add_to_top_frame(scripts, bridge::relay_script(call_secret_), bridge::kWorldName);
  injected::add_to_top_frame(scripts, bridge::page_script(app_.impl().bridge_object), nullptr);
}

void Bridge::connect(WebKitUserContentManager* scripts, WebKitWebView* view) {
  scripts_ = WEBKIT_USER_CONTENT_MANAGER(g_object_ref(scripts));
  view_ = view;
  webkit_user_content_manager_register_script_message_handler_with_reply(
      scripts_, bridge::kHandlerName, bridge::kWorldName);
  std::string signal = std::string("script-message-with-reply-received::") + bridge::kHandlerName;
  message_handler_ =
      connect_signal<gboolean(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*)>(
          scripts_, signal.c_str(), "a command call",
          [this](WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply) {
            take_call(message, reply);
            return TRUE;
          },
          [](WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply* reply) {
            webkit_script_message_reply_return_error_message(reply, "the command call failed");
            return TRUE;
          });
  g_object_set_data(G_OBJECT(view_), kBridgeKey, this);
  // A document restored from the page cache commits with the address the page last gave
  // itself (pushState), not the one it was loaded from; without the cache it loads anew.
  webkit_settings_set_enable_page_cache(webkit_web_view_get_settings(view_), FALSE);
}

void Bridge::disconnect() {
  // The answers still running find no reply to give and are dropped on the main thread.
  pending_->clear();
  if (scripts_ == nullptr) return;
  message_handler_.disconnect();
  if (view_ != nullptr) g_object_set_data(G_OBJECT(view_), kBridgeKey, nullptr);
  webkit_user_content_manager_unregister_script_message_handler_in_world(
      scripts_, bridge::kHandlerName, bridge::kWorldName);
  g_object_unref(scripts_);
  scripts_ = nullptr;
  view_ = nullptr;
}

void Bridge::take_requests_of(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, bridge::kCallScheme, on_request, nullptr,
                                         nullptr);
  bridge::allow_call_scheme(context);
  // Every web process has the key before it holds any page, so that no request a page makes
  // up reaches the handler with its body, from the first script of the first page on.
  auto* key = new std::string(random_hex(16).value_or(""));
  g_object_set_data_full(G_OBJECT(context), kCallKeyKey, key, forget_call_key);
  GVariantDict data;
  g_variant_dict_init(&data, nullptr);
  g_variant_dict_insert(&data, module_data::kCallKey, "s", key->c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(context,
                                                                 g_variant_dict_end(&data));
}

void Bridge::on_request(WebKitURISchemeRequest* request, gpointer) {
  firewall(
      "a command call's request", [&] { take_request_of_view(request); },
      [&] { bridge::finish_call_request(request, fail("the command call failed")); });
}

void Bridge::take_request_of_view(WebKitURISchemeRequest* request) {
  {
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    auto* bridge = view != nullptr
                       ? static_cast<Bridge*>(g_object_get_data(G_OBJECT(view), kBridgeKey))
                       : nullptr;
    if (bridge == nullptr) {
      bridge::finish_call_request(request, fail(kMalformedCall));
      return;
    }
    bridge->take_request(request);
  }
}

void Bridge::take_call(JSCValue* message, WebKitScriptMessageReply* reply) {
  Result<CallMessage> decoded = decode_call_message(items_of(message));
  if (!decoded) {
    webkit_script_message_reply_return_error_message(reply, decoded.error().c_str());
    return;
  }
  // The reply stays here, on the main thread.
  run(std::move(decoded.value()), pending_->keep(reply, jsc_value_get_context(message)));
}

void Bridge::take_request(WebKitURISchemeRequest* request) {
  // Decided before the body is touched: the engine's reading of a body that holds a Blob,
  // which any script can send here, takes the UI process down.
  const char* address = webkit_uri_scheme_request_get_uri(request);
  if (address == nullptr || !is_window_call_address(address, bridge::kCallAddress, call_secret_)) {
    bridge::finish_call_request(request, fail(kMalformedCall));
    return;
  }
  std::optional<std::string> body = bridge::read_call_body(request);
  Result<CallMessage> decoded =
      body ? decode_call_request(*body, call_secret_) : Result<CallMessage>(fail(kMalformedCall));
  if (!decoded) {
    bridge::finish_call_request(request, fail(decoded.error()));
    return;
  }
  run(std::move(decoded.value()), pending_->keep(request));
}

void Bridge::run(CallMessage decoded, PendingReplies::CallId id) {
  App::Impl& impl = app_.impl();
  // The caller is judged by the address its document was loaded from, never by anything
  // the page sends or sets.
  Invocation call{std::move(decoded.command), window_label_,
                  page_address(page_.address, impl.local_scheme), std::move(decoded.args_json),
                  std::move(decoded.attached_bytes)};

  // The worker carries the call's id and plain data.
  std::weak_ptr<PendingReplies> replies = pending_;
  App* app = &app_;
  impl.runner.submit([app, replies, id, call = std::move(call)] {
    Result<std::string> result =
        invoke_command(app->impl().commands, app->impl().context.acl, app->impl().state, call);
    app->post([replies, id, result = std::move(result)] {
      // Gone once the window has closed: its replies were dropped with it.
      if (std::shared_ptr<PendingReplies> owner = replies.lock()) owner->answer(id, result);
    });
  });
}

}  // namespace shell
