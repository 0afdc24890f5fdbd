/*
 * Answers a web context's requests for a custom scheme from packed content held in memory.
 * Registration hands the content pointer to the engine as callback data, and each request comes
 * back with it through an exception barrier. A request ends either with a 200 response built from
 * the content or with a not-found error.
 */
#include "gtk/local_scheme.hpp"

#include <gio/gio.h>

#include <optional>
#include <string>

#include "gtk/signal_connection.hpp"
#include "shell/core/url.hpp"

namespace shell {

namespace {

// The request does not take over the error, so it is freed here once the request is finished.
void finish_not_found(WebKitURISchemeRequest* request, const std::string& text) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve(WebKitURISchemeRequest* request, const LocalContent* content) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  std::optional<Url> url = Url::parse(uri != nullptr ? uri : "");
  // The order matters: content and URL are tested before either is used. A path on another host,
  // such as <scheme>://other/index.html, ends as not found whatever the content holds.
  if (content == nullptr || !url || url->hostname() != "localhost") {
    finish_not_found(request, std::string("no local content at ") + (uri != nullptr ? uri : ""));
    return;
  }
  // Only the path picks the content.
  Result<LocalContent::Response> response = content->serve(url->pathname());
  if (!response) {
    finish_not_found(request, response.error());
    return;
  }
  // The stream owns a copy of the body; the response carries its type and nothing else:
  // no content-security policy and no extra header.
  const std::string& body = response->body;
  g_autoptr(GBytes) bytes = g_bytes_new(body.data(), body.size());
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  // The length is the body's size in bytes, matching the stream exactly.
  g_autoptr(WebKitURISchemeResponse) reply =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
  webkit_uri_scheme_response_set_status(reply, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(reply, response->content_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, reply);
}

void on_request(WebKitURISchemeRequest* request, gpointer content) {
  // The last callable is the fallback: it still finishes the request, which would otherwise leave
  // the page's load waiting.
  firewall(
      "a page of the local content",
      [&] { serve(request, static_cast<const LocalContent*>(content)); },
      [&] { finish_not_found(request, "the local content could not be served"); });
}

}  // namespace

void register_local_scheme(WebKitWebContext* web_context, const std::string& scheme,
                           const LocalContent* content) {
  // The callback data is a plain gpointer, hence the cast; on_request restores the const. With no
  // destroy function, the context never frees the content.
  webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), on_request,
                                         const_cast<LocalContent*>(content), nullptr);
  // Pages of the local origin are secure contexts, as pages of an https origin are.
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(web_context), scheme.c_str());
}

}  // namespace shell
