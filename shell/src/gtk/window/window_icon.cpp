#include "gtk/window/window_icon.hpp"

namespace shell {

GObjectRef<GdkPixbuf> decode_window_icon(const std::vector<std::uint8_t>& png) {
  if (png.empty()) return {};
  g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return {};
  bool written = gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr);
  // Closing is needed in every case; it also reports a truncated image.
  bool closed = gdk_pixbuf_loader_close(loader, nullptr);
  if (!written || !closed) return {};
  return GObjectRef<GdkPixbuf>::share(gdk_pixbuf_loader_get_pixbuf(loader));
}

}  // namespace shell
