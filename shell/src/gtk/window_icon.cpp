#include "gtk/window_icon.hpp"

namespace shell {

GdkPixbuf* decode_window_icon(const std::vector<std::uint8_t>& png) {
  if (png.empty()) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return nullptr;
  GdkPixbuf* icon = nullptr;
  bool written = gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr);
  // Closing is needed in every case; it also reports a truncated image.
  bool closed = gdk_pixbuf_loader_close(loader, nullptr);
  if (written && closed) {
    icon = gdk_pixbuf_loader_get_pixbuf(loader);
    if (icon != nullptr) g_object_ref(icon);
  }
  g_object_unref(loader);
  return icon;
}

}  // namespace shell
