#pragma once
// The stand-in runtime's objects: the environment, the controller, the web view and its
// settings, each recording what the program calls, and the events a test fires at them.

#include <windows.h>

#include <nlohmann/json.hpp>

namespace standin {

// What the driver sets before the program creates anything: the answers of the loader's calls
// ("version": the runtime's version, "" for none; "environment_result" and
// "controller_result": the HRESULT the creation answers with).
void configure(const nlohmann::json& settings);
const nlohmann::json& configuration();

// The entry points of the loader.
HRESULT create_environment(PCWSTR user_data_folder, IUnknown* completed_handler);
HRESULT available_version(LPWSTR* version);

// Fires an event at the web view the program created last, as the runtime would, and answers
// with what the program's handlers left in the event's arguments:
//   {"fire": "NavigationStarting" | "FrameNavigationStarting", "uri", "user_initiated",
//    "redirected", "navigation_id"}                         -> {"cancel"}
//   {"fire": "ContentLoading", "navigation_id"}             -> {}
//   {"fire": "NavigationCompleted", "success", "web_error_status", "navigation_id"} -> {}
// The program's Navigate fires, later on the thread, NavigationStarting and, unless the program
// cancels it, ContentLoading (the view's source is then the new address) and a successful
// NavigationCompleted, as the runtime does.
//   {"fire": "NewWindowRequested", "uri", "user_initiated", "source" (the asking frame's
//    document; absent: the view's)}                        -> {"handled", "new_window"}
//   {"fire": "WebMessageReceived", "source", "json", "string" (absent: not a string)} -> {}
//   {"fire": "PermissionRequested", "uri", "kind", "user_initiated"} -> {"state"}
//   {"fire": "ProcessFailed", "kind"}                       -> {}
//   {"fire": "WebResourceRequested", "uri", "context" (1: a document)}
//                                       -> {"response": the status the program answered, or null}
// {"error": "<why>"} when there is no web view or the event is unknown.
nlohmann::json fire(const nlohmann::json& event);

}  // namespace standin
