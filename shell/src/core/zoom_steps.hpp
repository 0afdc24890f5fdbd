#pragma once
// The zoom levels a window steps through with Ctrl + / Ctrl - and the mouse wheel.

namespace shell {

// The next level above (`larger`) or below the current one, from 30 % to 300 %; the current
// one when it is already at that end. A level between two steps moves to the nearer side's step.
double next_zoom_level(double current, bool larger);

}  // namespace shell
