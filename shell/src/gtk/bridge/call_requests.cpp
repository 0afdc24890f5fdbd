#include "gtk/bridge/call_requests.hpp"

#include <libsoup/soup.h>

#include <cstring>

namespace shell::bridge {

void allow_call_scheme(WebKitWebContext* context) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kCallScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kCallScheme);
}

std::optional<std::string> read_call_body(WebKitURISchemeRequest* request) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (method == nullptr || std::strcmp(method, "POST") != 0) return std::nullopt;
  g_autoptr(GInputStream) stream = webkit_uri_scheme_request_get_http_body(request);
  if (stream == nullptr) return std::nullopt;
  // The engine hands the body over from memory: reading it here does not wait.
  std::string body;
  char chunk[64 * 1024];
  for (;;) {
    gsize got = 0;
    if (!g_input_stream_read_all(stream, chunk, sizeof chunk, &got, nullptr, nullptr))
      return std::nullopt;
    body.append(chunk, got);
    if (body.size() > kMaxCallBody) return std::nullopt;
    if (got < sizeof chunk) return body;
  }
}

void finish_call_request(WebKitURISchemeRequest* request, const Result<std::string>& result) {
  const std::string& text = result ? result.value() : result.error();
  g_autoptr(GBytes) bytes = g_bytes_new(text.data(), text.size());
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  g_autoptr(WebKitURISchemeResponse) response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(text.size()));
  webkit_uri_scheme_response_set_status(response, result ? 200 : 400, nullptr);
  // The relay reads the answer from the page's origin; it asks without credentials, so any
  // origin may read it, and the answer to a request without the secret is only a refusal.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  soup_message_headers_append(headers, "Content-Type", "text/plain; charset=utf-8");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
}

}  // namespace shell::bridge
