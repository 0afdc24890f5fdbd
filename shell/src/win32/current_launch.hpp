#pragma once
// What a second launch hands over: its working folder and its arguments, program path first.

#include "core/handoff_message.hpp"

namespace shell::win32 {

// The folder is empty when the system cannot give it; the arguments are the process's command
// line split as the system splits it, none when it cannot be split. Both in UTF-8.
single_instance::Handoff current_launch();

}  // namespace shell::win32
