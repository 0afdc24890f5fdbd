#pragma once
// The page script of the Windows window's command bridge: defines
// window[global_name].invoke(command, args), which returns a Promise of the command's answer,
// as on Linux: the same refusals and texts ("the command bridge is not available", "the answer
// of the command is not JSON", the native side's texts). Its calls go as web messages
// (core/web_message_call.hpp) through the runtime's channel the top document is given, taken
// while the document starts, before any script of the page runs. Meant for the top document
// alone (core/top_document_script.hpp wraps it).

#include <span>
#include <string>
#include <string_view>

namespace shell::injected {
// The file win32_ui/bridge/bridge_page.js, built in.
std::span<const unsigned char> window_bridge_page_js();
}  // namespace shell::injected

namespace shell::bridge {

std::string page_script(std::string_view global_name);

}  // namespace shell::bridge
