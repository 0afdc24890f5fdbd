// Developer tool for the web address parser and address patterns.
//
//   urltool parse          reads JSON lines {"input": ..., "base": ... or null} and prints one
//                          JSON line each: the URL API getters, or {"failure": true}
//   urltool match PATTERN  reads one address per line and prints true or false for each

#include <exception>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "shell/core/url.hpp"
#include "shell/core/url_pattern.hpp"

namespace {

int usage() {
  std::cerr << "usage: urltool parse < cases.jsonl\n"
               "       urltool match PATTERN < addresses.txt\n";
  return 2;
}

// A failed parse becomes an object too, so that an address the parser rejects still gets its one
// line of output.
nlohmann::json describe(const std::optional<shell::Url>& url) {
  if (!url) return {{"failure", true}};
  return {
      {"href", url->href()},         {"protocol", url->protocol()}, {"username", url->username()},
      {"password", url->password()}, {"host", url->host()},         {"hostname", url->hostname()},
      {"port", url->port()},         {"pathname", url->pathname()}, {"search", url->search()},
      {"hash", url->hash()},         {"origin", url->origin()}};
}

// Stops with 1 at the first malformed request; the answers to the lines before it have gone to the
// output by then.
int parse_lines() {
  std::string line;
  while (std::getline(std::cin, line)) {
    // Blank lines give no output here, whereas match_lines answers them like any other line.
    if (line.empty()) continue;
    nlohmann::json request;
    try {
      request = nlohmann::json::parse(line);
    } catch (const nlohmann::json::exception& e) {
      std::cerr << "urltool: not a JSON line: " << e.what() << "\n";
      return 1;
    }
    if (!request.is_object() || !request.contains("input") || !request["input"].is_string()) {
      std::cerr << "urltool: each line needs a string \"input\"\n";
      return 1;
    }
    const std::string input = request["input"];
    // A missing base reads as null, and anything but a string, null included, means parsing
    // without a base.
    const nlohmann::json base = request.value("base", nlohmann::json());
    std::optional<shell::Url> url;
    if (base.is_string()) {
      url = shell::Url::parse(input, base.get<std::string>());
    } else {
      url = shell::Url::parse(input);
    }
    // Indent -1 keeps the object on one line. The replace handler puts U+FFFD for bytes that are
    // not valid UTF-8, where the default would throw.
    std::cout << describe(url).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
              << "\n";
  }
  return 0;
}

int match_lines(const std::string& pattern_text) {
  // The pattern is checked before any input is read, so a bad one ends with 1 and no answers.
  const auto pattern = shell::UrlPattern::from_address(pattern_text);
  if (!pattern) {
    std::cerr << "urltool: " << pattern.error() << "\n";
    return 1;
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    std::cout << (pattern->matches(line) ? "true" : "false") << "\n";
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // The argument counts are exact: `parse` with an extra word, or `match` without its pattern,
    // falls through to the usage text and exit code 2.
    if (argc == 2 && std::string(argv[1]) == "parse") return parse_lines();
    if (argc == 3 && std::string(argv[1]) == "match") return match_lines(argv[2]);
    return usage();
  } catch (const std::exception& e) {
    std::cerr << "urltool: " << e.what() << "\n";
    return 1;
  }
}
