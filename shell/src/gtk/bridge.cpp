#include "gtk/bridge.hpp"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/command_invocation.hpp"
#include "gtk/app_impl.hpp"
#include "gtk/bridge_scripts.hpp"

namespace shell {

namespace {

// A reply kept for the answer. Made and released on the main thread only.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~PendingReply() {
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void answer(const Result<std::string>& result) {
    if (!result) {
      webkit_script_message_reply_return_error_message(reply_, result.error().c_str());
      return;
    }
    // The page parses the text itself: one string crosses instead of a tree of values.
    JSCValue* value = jsc_value_new_string(context_, result.value().c_str());
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

// The string at `index`, whole: a NUL inside it would cut a C string short and make
// "open_report_export\0x" call open_report_export, so such a string counts as malformed.
std::optional<std::string> string_at(JSCValue* array, guint index) {
  JSCValue* item = jsc_value_object_get_property_at_index(array, index);
  std::optional<std::string> text;
  if (jsc_value_is_string(item)) {
    GBytes* bytes = jsc_value_to_string_as_bytes(item);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string whole(data != nullptr ? data : "", data != nullptr ? size : 0);
    if (whole.find('\0') == std::string::npos) text = std::move(whole);
    g_bytes_unref(bytes);
  }
  g_object_unref(item);
  return text;
}

}  // namespace

Bridge::Bridge(App& app, std::string window_label)
    : app_(app), window_label_(std::move(window_label)) {}

Bridge::~Bridge() { disconnect(); }

void Bridge::add_scripts(WebKitUserContentManager* scripts) {
  WebKitUserScript* relay = webkit_user_script_new_for_world(
      bridge::relay_script().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, bridge::kWorldName, nullptr, nullptr);
  webkit_user_content_manager_add_script(scripts, relay);
  webkit_user_script_unref(relay);

  WebKitUserScript* page = webkit_user_script_new(
      bridge::page_script(app_.impl().bridge_object).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(scripts, page);
  webkit_user_script_unref(page);
}

void Bridge::connect(WebKitUserContentManager* scripts, WebKitWebView* view) {
  scripts_ = WEBKIT_USER_CONTENT_MANAGER(g_object_ref(scripts));
  view_ = view;
  webkit_user_content_manager_register_script_message_handler_with_reply(
      scripts_, bridge::kHandlerName, bridge::kWorldName);
  std::string signal = std::string("script-message-with-reply-received::") + bridge::kHandlerName;
  handler_id_ = g_signal_connect(scripts_, signal.c_str(), G_CALLBACK(on_message), this);
  load_handler_id_ = g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  // A document restored from the page cache commits with the address the page last gave
  // itself (pushState), not the one it was loaded from; without the cache it loads anew.
  webkit_settings_set_enable_page_cache(webkit_web_view_get_settings(view_), FALSE);
}

void Bridge::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* bridge = static_cast<Bridge*>(self);
  const char* uri = webkit_web_view_get_uri(view);
  try {
    bridge->loaded_address_ = uri != nullptr ? uri : "";
  } catch (...) {
    // No address is no grant.
    bridge->loaded_address_.clear();
  }
}

void Bridge::disconnect() {
  if (scripts_ == nullptr) return;
  g_signal_handler_disconnect(scripts_, handler_id_);
  if (view_ != nullptr) g_signal_handler_disconnect(view_, load_handler_id_);
  webkit_user_content_manager_unregister_script_message_handler_in_world(
      scripts_, bridge::kHandlerName, bridge::kWorldName);
  g_object_unref(scripts_);
  scripts_ = nullptr;
  view_ = nullptr;
}

gboolean Bridge::on_message(WebKitUserContentManager*, JSCValue* message,
                            WebKitScriptMessageReply* reply, gpointer self) {
  try {
    static_cast<Bridge*>(self)->take_call(message, reply);
  } catch (...) {
    webkit_script_message_reply_return_error_message(reply, "the command call failed");
  }
  return TRUE;
}

void Bridge::take_call(JSCValue* message, WebKitScriptMessageReply* reply) {
  // [command, args JSON, then key and base64 of each attached byte array]
  std::optional<std::string> command, args;
  std::vector<AttachedBytes> attached;
  bool well_formed = false;
  if (jsc_value_is_array(message)) {
    JSCValue* length_value = jsc_value_object_get_property(message, "length");
    const gint32 length = jsc_value_to_int32(length_value);
    g_object_unref(length_value);
    command = string_at(message, 0);
    args = string_at(message, 1);
    well_formed = command && args && length >= 2 && length % 2 == 0;
    for (gint32 i = 2; well_formed && i < length; i += 2) {
      std::optional<std::string> key = string_at(message, i);
      std::optional<std::string> base64 = string_at(message, i + 1);
      if (!key || !base64) {
        well_formed = false;
        break;
      }
      attached.push_back({std::move(*key), std::move(*base64)});
    }
  }
  if (!well_formed) {
    webkit_script_message_reply_return_error_message(reply, "malformed command call");
    return;
  }

  App::Impl& impl = app_.impl();
  // The caller is judged by the address its document was loaded from, never by anything
  // the page sends or sets.
  Invocation call{std::move(*command), window_label_,
                  page_address(loaded_address_, impl.local_scheme), std::move(*args),
                  std::move(attached)};

  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message));
  App* app = &app_;
  impl.runner.submit([app, call = std::move(call), pending]() mutable {
    auto result = std::make_shared<Result<std::string>>(
        invoke_command(app->impl().commands, app->impl().context.acl, app->impl().state, call));
    // The reply goes back, and is released, on the main thread.
    app->post([pending = std::move(pending), result] { pending->answer(*result); });
  });
}

}  // namespace shell
