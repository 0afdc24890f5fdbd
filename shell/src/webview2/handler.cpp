/*
 * Forwards the label `what` to report_current_exception; being noexcept, a throw there ends the
 * program.
 */
#include "shell/webview2/handler.hpp"

#include "core/caught_exception.hpp"

namespace shell::webview2::handler_detail {

void report_exception(const std::string& what) noexcept { report_current_exception(what.c_str()); }

}  // namespace shell::webview2::handler_detail
