/*
 * Gives the parts of a parsed URL as text and joins them into href_. Parsing itself is left to
 * UrlParser. The getters build their text from the stored components at each call, while href_
 * holds a joined copy that reserialise must renew after a component changes.
 */
#include "shell/core/url.hpp"

#include "core/url_parser.hpp"

namespace shell {

std::optional<Url> Url::parse(std::string_view input, const Url* base) {
  return UrlParser::parse(input, base);
}

// A base that does not parse fails the whole call, even when the input is absolute.
std::optional<Url> Url::parse(std::string_view input, std::string_view base) {
  const std::optional<Url> parsed_base = UrlParser::parse(base, nullptr);
  if (!parsed_base) return std::nullopt;
  return UrlParser::parse(input, &*parsed_base);
}

// Looks at the text's start without parsing it, and by exact case: "HTTPS:" does not match.
bool is_web_address(std::string_view address) {
  return address.starts_with("https:") || address.starts_with("http:");
}

bool Url::is_special() const { return url_detail::is_special_scheme(scheme_); }

std::string Url::protocol() const { return scheme_ + ":"; }
std::string Url::username() const { return username_; }
std::string Url::password() const { return password_; }

std::string Url::host() const {
  if (!host_) return {};
  if (!port_) return *host_;
  return *host_ + ":" + std::to_string(*port_);
}

std::string Url::hostname() const { return host_.value_or(std::string()); }

std::string Url::port() const { return port_ ? std::to_string(*port_) : std::string(); }

std::string Url::pathname() const {
  // An opaque path is one string without added slashes; otherwise the segments "a" and "" give
  // "/a/".
  if (opaque_path_) return *opaque_path_;
  std::string out;
  for (const std::string& segment : path_) {
    out.push_back('/');
    out += segment;
  }
  return out;
}

std::string Url::search() const {
  if (!query_ || query_->empty()) return {};
  return "?" + *query_;
}

std::string Url::hash() const {
  if (!fragment_ || fragment_->empty()) return {};
  return "#" + *fragment_;
}

std::string Url::origin() const {
  if (scheme_ == "blob") {
    // The origin of the address a blob address wraps; only http and https give a tuple
    // origin (a wrapped file address is opaque as well).
    const std::optional<Url> inner = UrlParser::parse(pathname(), nullptr);
    // A blob inside a blob gives "null", so the recursion goes one level deep at most.
    if (inner && (inner->scheme_ == "http" || inner->scheme_ == "https")) return inner->origin();
    return "null";
  }
  if (scheme_ == "http" || scheme_ == "https" || scheme_ == "ws" || scheme_ == "wss" ||
      scheme_ == "ftp") {
    return scheme_ + "://" + host();
  }
  return "null";
}

void Url::reserialise() {
  std::string out = scheme_ + ":";
  if (host_) {
    out += "//";
    if (!username_.empty() || !password_.empty()) {
      out += username_;
      if (!password_.empty()) out += ":" + password_;
      out += "@";
    }
    out += host();
  } else if (!opaque_path_ && path_.size() > 1 && path_[0].empty()) {
    // Keeps "/.//x" from reading back as an authority.
    out += "/.";
  }
  out += pathname();
  // Tests presence, not emptiness: an empty query keeps its "?" here, though search() returns
  // nothing for it.
  if (query_) out += "?" + *query_;
  if (fragment_) out += "#" + *fragment_;
  href_ = std::move(out);
}

}  // namespace shell
