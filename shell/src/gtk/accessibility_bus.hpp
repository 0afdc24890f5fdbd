#pragma once
// The accessibility bus as the sandboxed web process sees it.

namespace shell {

// Where no accessibility bus can exist (no session bus and no bus address of its own, as on a
// display with no desktop session), tells WebKit so; otherwise the sandboxed web process
// looks for one anyway and writes a warning on every start. Changes nothing where a desktop
// session runs. Call before the first web process starts, while only one thread runs.
void settle_accessibility_bus();

}  // namespace shell
