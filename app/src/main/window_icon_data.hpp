#pragma once
// The window icon, a PNG image built into the program; empty when the build had none.

#include <span>

namespace quillmarch {

std::span<const unsigned char> window_icon_png();

}  // namespace quillmarch
