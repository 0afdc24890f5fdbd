// Every parse case of the web-platform-tests URL data, checked component by component.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "shell/core/url.hpp"

namespace {

// A file that cannot be opened gives an empty list, which the test turns into a failure through
// its count of cases. Malformed JSON throws instead.
nlohmann::json load_cases() {
  std::ifstream in(QUILLMARCH_TESTDATA_DIR "/wpt-urltestdata.json");
  if (!in) return nlohmann::json::array();
  return nlohmann::json::parse(in);
}

// A null base means the input is parsed on its own, which is not the same as parsing against an
// empty string.
std::optional<shell::Url> parse_case(const nlohmann::json& test) {
  const std::string input = test.at("input");
  if (test.at("base").is_null()) return shell::Url::parse(input);
  return shell::Url::parse(input, test.at("base").get<std::string>());
}

// Returns what differs, or "" when the case passes.
std::string check_case(const nlohmann::json& test) {
  const std::optional<shell::Url> url = parse_case(test);
  // Cases marked as failures end here, since they have no parts to compare. The key is absent from
  // the other cases, hence the default of false.
  if (test.value("failure", false))
    return url ? "parsed as " + url->href() + ", expected failure" : "";
  if (!url) return "failed to parse";
  const std::pair<const char*, std::string> got[] = {
      {"href", url->href()},         {"protocol", url->protocol()}, {"username", url->username()},
      {"password", url->password()}, {"host", url->host()},         {"hostname", url->hostname()},
      {"port", url->port()},         {"pathname", url->pathname()}, {"search", url->search()},
      {"hash", url->hash()},         {"origin", url->origin()},
  };
  // Differences are gathered instead of stopping at the first, so one report shows every part that
  // is wrong.
  std::string differences;
  for (const auto& [key, value] : got) {
    if (!test.contains(key)) continue;  // origin is not given for every case
    const std::string expected = test.at(key);
    if (value != expected)
      differences += std::string(key) + ": got \"" + value + "\", expected \"" + expected + "\"; ";
  }
  return differences;
}

TEST(UrlWpt, EveryCaseParsesAsTheStandardSays) {
  const nlohmann::json cases = load_cases();
  int total = 0;
  int failed = 0;
  for (const nlohmann::json& test : cases) {
    if (!test.is_object()) continue;  // plain strings are comments
    ++total;
    const std::string differences = check_case(test);
    if (differences.empty()) continue;
    ++failed;
    // Adds a failure without leaving the loop, so the remaining cases still run and are counted.
    ADD_FAILURE() << "input " << test.at("input").dump() << " base " << test.at("base").dump()
                  << ": " << differences;
  }
  // Without this check a missing data file would pass, as the loop would have nothing to do.
  ASSERT_GT(total, 0) << "no cases read from the data file";
  std::cout << "[ WPT URL  ] " << total - failed << " of " << total << " cases pass\n";
}

}  // namespace
