#pragma once
// The basic URL parser: a state machine over the code points of the input.

#include <optional>
#include <string_view>

#include "shell/core/url.hpp"

namespace shell {

enum class UrlState {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  hostname,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

class UrlParser {
 public:
  // A new record from `input` (UTF-8), resolved against `base` when given.
  static std::optional<Url> parse(std::string_view input, const Url* base);

  // Runs the parser from `state` on an existing record, as the URL API setters do; the
  // record keeps what the input does not replace. False when the parser fails.
  static bool parse_into(Url& url, std::string_view input, UrlState state);

  // Direct edits of a record, for building records piece by piece.
  static void set_scheme(Url& url, std::string scheme);
  static void set_username(Url& url, std::string_view username);
  static void set_password(Url& url, std::string_view password);
  static void clear_path(Url& url);  // an empty list of segments
  static void set_empty_opaque_path(Url& url);
  static void set_empty_query(Url& url);
  static void set_empty_fragment(Url& url);

 private:
  class Machine;
};

namespace url_detail {
bool is_special_scheme(std::string_view scheme);
std::optional<std::uint16_t> default_port(std::string_view scheme);
}  // namespace url_detail

}  // namespace shell
