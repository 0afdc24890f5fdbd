#pragma once
// The web process's half of the navigation guard (the round trip: core/navigation_protocol.hpp,
// step 3).
//
// The UI process judges a navigation before it starts, but the engine does not tell it whose
// navigation it is. One it cannot place (no announcement from the top document) it lets go as
// a frame's, and names its address here. If that address then turns out to be the top
// document's own load (the page's address already is the address being requested, which a
// frame's load never makes it), its request is held back before it is sent (the load fails,
// the page on screen stays), and the UI process is told, so that the navigation hook decides
// about it. A frame's load goes on.

#include <webkit2/webkit-web-extension.h>

namespace shell {

void hold_back_navigations(WebKitWebPage* page);

}  // namespace shell
