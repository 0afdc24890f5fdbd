#pragma once
// A page script for the top document alone, where the web view runs its scripts in every
// frame of a page.

#include <string>
#include <string_view>

namespace shell {

// `script` run only when the document is the page's top document: its text unchanged, inside
// a block that frames skip. The test is `window.top`, which a page cannot redefine.
std::string top_document_script(std::string_view script);

}  // namespace shell
