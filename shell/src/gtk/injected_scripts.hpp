#pragma once
// The scripts the backend injects into pages, built into the program from the .js files beside
// this header. Each file is one JavaScript function of one parameter, its settings; what a page
// runs is that function called with them, so no text of the shell is ever spliced into a
// script's source.

#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include <span>
#include <string>

namespace shell::injected {

std::span<const unsigned char> bridge_page_js();
std::span<const unsigned char> bridge_relay_js();
std::span<const unsigned char> download_attribute_guard_js();
std::span<const unsigned char> navigation_announce_js();
std::span<const unsigned char> notification_text_guard_js();
std::span<const unsigned char> permission_asker_js();

// The script that calls `function` (one of the above) with `settings`, given as JSON.
std::string call(std::span<const unsigned char> function, const nlohmann::json& settings);

// Adds `script` to `scripts`, run in the top frame of every document as it starts: in the
// isolated script world named `world`, or in the page's own world when `world` is null.
void add_to_top_frame(WebKitUserContentManager* scripts, const std::string& script,
                      const char* world);

// The same in every frame of every document.
void add_to_every_frame(WebKitUserContentManager* scripts, const std::string& script,
                        const char* world);

}  // namespace shell::injected
