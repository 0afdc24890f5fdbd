#include "web_process/navigation_holdback.hpp"

#include <algorithm>
#include <deque>
#include <new>
#include <string>

#include "core/caught_exception.hpp"
#include "core/navigation_protocol.hpp"

namespace shell {

namespace {

// Addresses the UI process let go without knowing whose they are; oldest first.
struct Unplaced {
  static constexpr std::size_t kCapacity = navigation_protocol::kUnplacedCapacity;
  std::deque<std::string> addresses;
};

gboolean on_user_message(WebKitWebPage*, WebKitUserMessage* message, gpointer data) {
  const char* name = webkit_user_message_get_name(message);
  const bool unplaced_now = g_strcmp0(name, navigation_protocol::kUnplaced) == 0;
  if (!unplaced_now && g_strcmp0(name, navigation_protocol::kPlaced) != 0) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING))
    return TRUE;
  const char* address = g_variant_get_string(parameters, nullptr);
  try {
    auto& unplaced = static_cast<Unplaced*>(data)->addresses;
    if (unplaced_now) {
      if (unplaced.size() == Unplaced::kCapacity) unplaced.pop_front();
      unplaced.emplace_back(address);
    } else {
      // A load of it the hook let go is not held back for a frame's earlier one.
      unplaced.erase(std::remove(unplaced.begin(), unplaced.end(), address), unplaced.end());
    }
  } catch (...) {
    // Without the name the load goes out and is judged by its response.
    shell::report_current_exception("noting a navigation's place");
  }
  return TRUE;
}

gboolean on_send_request(WebKitWebPage* page, WebKitURIRequest* request,
                         WebKitURIResponse* redirected_response, gpointer data) {
  // A redirect hop was judged by the UI process before it reached here.
  if (redirected_response != nullptr) return FALSE;
  const char* uri = webkit_uri_request_get_uri(request);
  if (uri == nullptr) return FALSE;
  try {
    auto& unplaced = static_cast<Unplaced*>(data)->addresses;
    auto found = std::find(unplaced.begin(), unplaced.end(), uri);
    if (found == unplaced.end()) return FALSE;
    unplaced.erase(found);
  } catch (...) {
    shell::report_current_exception("holding back a load");
    return FALSE;
  }
  // The page takes the address of the top document's load as that load starts.
  if (g_strcmp0(webkit_web_page_get_uri(page), uri) != 0) return FALSE;
  WebKitUserMessage* held =
      webkit_user_message_new(navigation_protocol::kHeldBack, g_variant_new_string(uri));
  webkit_web_page_send_message_to_view(page, held, nullptr, nullptr, nullptr);
  webkit_uri_request_set_uri(request, navigation_protocol::kHeldBackAddress);
  return FALSE;
}

void forget_unplaced(gpointer data) { delete static_cast<Unplaced*>(data); }

}  // namespace

void hold_back_navigations(WebKitWebPage* page) {
  auto* unplaced = new (std::nothrow) Unplaced;
  if (unplaced == nullptr) return;
  g_object_set_data_full(G_OBJECT(page), "shell-unplaced-navigations", unplaced, forget_unplaced);
  g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), unplaced);
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), unplaced);
}

}  // namespace shell
