#pragma once
// A web address parsed and serialised as the WHATWG URL Standard says.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

class Url {
 public:
  // Parses `input` against an optional base. Returns nothing on failure, as the URL
  // constructor would throw.
  static std::optional<Url> parse(std::string_view input, const Url* base = nullptr);
  static std::optional<Url> parse(std::string_view input, std::string_view base);

  // The URL API getters, with the API's exact forms ("https:", "?q", "#f", "" when absent).
  const std::string& href() const { return href_; }
  std::string protocol() const;
  std::string username() const;
  std::string password() const;
  std::string host() const;      // hostname plus ":port" when a port is set
  std::string hostname() const;  // "" when there is no host
  std::string port() const;      // "" when absent or the scheme's default
  std::string pathname() const;
  std::string search() const;
  std::string hash() const;
  std::string origin() const;  // "null" for an opaque origin

  // The record itself.
  const std::string& scheme() const { return scheme_; }  // lower case, no ':'
  bool has_host() const { return host_.has_value(); }
  bool is_special() const;
  bool has_opaque_path() const { return opaque_path_.has_value(); }
  std::optional<std::uint16_t> port_number() const { return port_; }
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }

  friend bool operator==(const Url& a, const Url& b) { return a.href_ == b.href_; }

 private:
  friend class UrlParser;
  void reserialise();

  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<std::string> host_;  // serialised host (IPv6 in brackets)
  std::optional<std::uint16_t> port_;
  std::vector<std::string> path_;
  std::optional<std::string> opaque_path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
  std::string href_;
};

// Whether `address` is a web address, http: or https:, written as Url and the web view write
// addresses (the scheme in lower case). ws:, ftp:, file: and the rest are not.
bool is_web_address(std::string_view address);

}  // namespace shell
