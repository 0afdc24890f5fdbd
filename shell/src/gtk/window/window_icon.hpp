#pragma once
// The window icon from PNG bytes held in memory.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <vector>

#include "gtk/gobject_ref.hpp"

namespace shell {

// The decoded icon, or none when the bytes are empty or do not decode: the window then has
// no icon of its own.
GObjectRef<GdkPixbuf> decode_window_icon(const std::vector<std::uint8_t>& png);

}  // namespace shell
