#pragma once
// Whether this user can reach a GPU: a DRM render node ("renderD<n>") in `folder` (the
// system's is /dev/dri) that the user may read and write. The nodes are not opened. Without one,
// every OpenGL drawing of the program is done by the processor (Mesa's software renderer).

namespace shell {

bool may_use_render_node(const char* folder = "/dev/dri");

}  // namespace shell
