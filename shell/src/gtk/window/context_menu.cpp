/*
 * Edits WebKit's context menu before it shows: navigation, reload and open-in-new-window items go,
 * the inspector stays only with developer tools, and a web link gets an item that hands it to the
 * new-window hook. connect() ties the editing to a view and makes the action behind that item;
 * edit() then removes, prepends and tidies, in that order. The link's address travels in the
 * item's own target, so this object stores none between showing a menu and activating the item.
 */
#include "gtk/window/context_menu.hpp"

#include <optional>
#include <string_view>
#include <utility>

#include "shell/core/url.hpp"

namespace shell {

namespace {

// Separators and items with no stock action listed here fall to the default and stay.
bool is_removed(WebKitContextMenuAction action, bool developer_tools) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
    case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
    case WEBKIT_CONTEXT_MENU_ACTION_STOP:
    case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW: return true;
    case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT: return !developer_tools;
    default: return false;
  }
}

bool is_separator(WebKitContextMenuItem* item) {
  return webkit_context_menu_item_is_separator(item);
}

// No separator first, last or twice in a row once items have gone.
void tidy_separators(WebKitContextMenu* menu) {
  bool previous_was_separator = true;  // a separator at the top goes too
  for (guint i = 0; i < webkit_context_menu_get_n_items(menu);) {
    WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, i);
    const bool separator = is_separator(item);
    if (separator && previous_was_separator) {
      // The next item moves into position i, so neither the index nor the flag changes.
      webkit_context_menu_remove(menu, item);
      continue;
    }
    previous_was_separator = separator;
    ++i;
  }
  const guint count = webkit_context_menu_get_n_items(menu);
  // At most one separator can end the menu now, as no two are adjacent. An empty menu is skipped
  // because count - 1 would wrap. Separator, Copy, separator, separator, Inspect, separator
  // becomes Copy, separator, Inspect.
  if (count > 0) {
    WebKitContextMenuItem* last = webkit_context_menu_get_item_at_position(menu, count - 1);
    if (is_separator(last)) webkit_context_menu_remove(menu, last);
  }
}

}  // namespace

ContextMenu::ContextMenu(std::string window_label, std::string open_link_label,
                         bool developer_tools, NewWindowHook open_link)
    : window_label_(std::move(window_label)),
      open_link_label_(std::move(open_link_label)),
      developer_tools_(developer_tools),
      open_link_(std::move(open_link)) {}

ContextMenu::~ContextMenu() { disconnect(); }

// The handlers hold this object's address, so it must not move while connected. Call once before
// disconnect(): a second call would edit each menu twice.
void ContextMenu::connect(WebKitWebView* view) {
  // On a fault the menu shows as WebKit made it, less what was already taken out.
  connections_.push_back(
      connect_signal<gboolean(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*)>(
          view, "context-menu", "the context menu",
          [this](WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit) {
            edit(menu, hit);
            return FALSE;  // show it
          }));
  open_link_action_ = GObjectRef<GSimpleAction>::adopt(
      g_simple_action_new("open-link-in-browser", G_VARIANT_TYPE_STRING));
  // On a fault nothing opens.
  connections_.push_back(connect_signal<void(GSimpleAction*, GVariant*)>(
      open_link_action_.get(), "activate", "the context menu's link",
      [this](GSimpleAction*, GVariant* uri) {
        std::optional<Url> url = Url::parse(g_variant_get_string(uri, nullptr));
        if (!url || !open_link_) return;
        NewWindowRequest details;
        details.opener_label = window_label_;
        (void)open_link_(*url, details);
      }));
}

void ContextMenu::disconnect() {
  // Handlers go first: should an open menu still hold the action, activating it calls nothing
  // here.
  connections_.clear();
  open_link_action_.reset();
}

void ContextMenu::edit(WebKitContextMenu* menu, WebKitHitTestResult* hit) {
  for (guint i = 0; i < webkit_context_menu_get_n_items(menu);) {
    WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, i);
    if (is_removed(webkit_context_menu_item_get_stock_action(item), developer_tools_)) {
      webkit_context_menu_remove(menu, item);
      continue;
    }
    ++i;
  }
  const char* link = webkit_hit_test_result_context_is_link(hit)
                         ? webkit_hit_test_result_get_link_uri(hit)
                         : nullptr;
  if (link != nullptr && open_link_ && !open_link_label_.empty()) {
    std::string_view address(link);
    // Links of other schemes, such as mailto:, get no item.
    if (address.starts_with("https:") || address.starts_with("http:")) {
      // The later prepend lands on top, so the link item comes first with the separator under it.
      // If the menu holds nothing else, tidy_separators() takes that separator away.
      webkit_context_menu_prepend(menu, webkit_context_menu_item_new_separator());
      webkit_context_menu_prepend(menu, webkit_context_menu_item_new_from_gaction(
                                            G_ACTION(open_link_action_.get()),
                                            open_link_label_.c_str(), g_variant_new_string(link)));
    }
  }
  tidy_separators(menu);
}

}  // namespace shell
