/*
 * Tests which addresses stay in the window and which are handed to the system's opener, by running
 * the real hooks against a script that takes the place of xdg-open. The fixture puts the script
 * first in PATH and the script writes its arguments to a log file. Each case starts a new log,
 * calls the hook and compares the log with the exact text expected. The opener runs as a separate
 * process that nobody waits for, so opened() polls the log and uses a marker call to know when to
 * stop.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "main/navigation.hpp"

namespace fs = std::filesystem;

namespace {

const quillmarch::StudioOrigin kStudio{"https://studio.example.com", "studio.example.com",
                                       "https://studio.example.com/my-studio/"};
const std::string kMarker = "https://marker.invalid/";

shell::Url url(const std::string& text) {
  auto parsed = shell::Url::parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  // EXPECT_TRUE records the failure but does not leave the function, so a fallback is needed:
  // reading an empty optional would be undefined.
  return parsed.value_or(*shell::Url::parse("https://unparsable.invalid/"));
}

// A stand-in "xdg-open" first in PATH that records, per call, its argument count and first
// argument into the log file named by QLM_OPENER_LOG.
class RecordingOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp() writes the final name into this buffer, so it has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/qlm-opener-XXXXXX";
    dir_ = mkdtemp(pattern);
    fs::create_directories(dir_ / "bin");
    fs::create_directories(dir_ / "empty");
    // The unnamed stream is closed at the end of the statement. The script is therefore complete,
    // and no longer open for writing, before it is made executable and run.
    std::ofstream(dir_ / "bin" / "xdg-open")
        << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> \"$QLM_OPENER_LOG\"\n";
    chmod((dir_ / "bin" / "xdg-open").c_str(), 0755);
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", ((dir_ / "bin").string() + ":" + old_path_).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    unsetenv("QLM_OPENER_LOG");
    std::error_code ec;
    // The error_code overload does not throw, so a script still writing its log cannot turn the
    // cleanup into a test failure.
    fs::remove_all(dir_, ec);
  }

  // Starts a fresh log for the next calls.
  void new_log() {
    // A new name for each log keeps cases apart: an opener started late in an earlier case still
    // has the old name in its environment and cannot write into the new log.
    log_ = dir_ / ("log" + std::to_string(++logs_));
    setenv("QLM_OPENER_LOG", log_.c_str(), 1);
  }

  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    // The script creates the log with its first call. Until then the file cannot be opened and the
    // result is an empty list, not an error.
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

  // What the opener was given since new_log(). The opener is never waited for, so a marker
  // address is sent last and the log is read once it and the `expected` calls have arrived;
  // a call that should not have happened was started before the marker.
  std::vector<std::string> opened(std::size_t expected) {
    shell::Url marker = url(kMarker);
    quillmarch::open_in_browser(marker);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<std::string> got;
    for (;;) {
      got = lines();
      bool has_marker = std::find(got.begin(), got.end(), "1|" + kMarker) != got.end();
      // The processes run side by side, so the marker's line may come before an expected one;
      // hence both conditions. With expected = 1 the loop waits for two lines, the marker among
      // them. The deadline ends the wait when a call never arrives, and the comparison in the test
      // then fails.
      if ((has_marker && got.size() >= expected + 1) || std::chrono::steady_clock::now() > deadline)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    got.erase(std::remove(got.begin(), got.end(), "1|" + kMarker), got.end());
    return got;
  }

  fs::path dir_;
  fs::path log_;
  int logs_ = 0;
  std::string old_path_;
};

}  // namespace

TEST_F(RecordingOpener, NavigationHookKeepsTheStudioHostAndSendsOtherSitesOut) {
  struct Case {
    const char* address;
    bool stays;
    std::optional<std::string> sent_out;  // the exact text the opener receives
  };
  const std::vector<Case> cases = {
      {"https://studio.example.com/my-studio/", true, std::nullopt},
      {"http://studio.example.com/my-studio/", true, std::nullopt},
      {"https://studio.example.com:8443/other?q=1#f", true, std::nullopt},
      {"https://user:pw@STUDIO.Example.com/", true, std::nullopt},
      {"https://other.example/page", false, "https://other.example/page"},
      {"HTTP://Other.Example/a b?x#y", false, "http://other.example/a%20b?x#y"},
      {"https://sub.studio.example.com/", false, "https://sub.studio.example.com/"},
      {"https://studio.example.com./my-studio/", false, "https://studio.example.com./my-studio/"},
      {"https://studio.example.com.evil.test/", false, "https://studio.example.com.evil.test/"},
      {"https://example.com/", false, "https://example.com/"},
      {"about:blank", true, std::nullopt},
      {"data:text/html,<p>hi</p>", true, std::nullopt},
      {"mailto:someone@other.example", false, "mailto:someone@other.example"},
      {"MAILTO:a@b.example?subject=x y", false, "mailto:a@b.example?subject=x%20y"},
      {"tel:+49-30-123", false, "tel:+49-30-123"},
      {"sms:+4930123", true, std::nullopt},
      {"file:///etc/passwd", true, std::nullopt},
      {"blob:https://studio.example.com/0b5e3c5e-9a4a-4a0e-9c59-2f0b1f1e7f11", true, std::nullopt},
      // Another origin's blob, the studio host over http or on another port: none of them is
      // the studio origin, and none is sent out (a blob: address means nothing elsewhere).
      {"blob:https://other.example/0b5e3c5e-9a4a-4a0e-9c59-2f0b1f1e7f11", false, std::nullopt},
      {"blob:http://studio.example.com/0b5e3c5e-9a4a-4a0e-9c59-2f0b1f1e7f11", false, std::nullopt},
      {"blob:https://studio.example.com:8443/0b5e3c5e", false, std::nullopt},
      {"blob:null/0b5e3c5e", false, std::nullopt},
      {"ws://other.example/socket", true, std::nullopt},
      {"wss://other.example/socket", true, std::nullopt},
      {"ftp://other.example/file", true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    new_log();
    EXPECT_EQ(quillmarch::navigation_hook(url(c.address), kStudio), c.stays);
    std::vector<std::string> expected;
    // The leading 1 is the argument count, which proves that the address arrived as one argument
    // and was not split.
    if (c.sent_out) expected.push_back("1|" + *c.sent_out);
    EXPECT_EQ(opened(expected.size()), expected);
  }
}

// Even the studio's own address is denied a window here and goes to the opener. The request's size
// and opener label are the same in all cases, so the address alone decides what is sent out.
TEST_F(RecordingOpener, NewWindowHookDeniesEveryRequestAndSendsWebAndContactAddressesOut) {
  const std::vector<std::pair<const char*, std::optional<std::string>>> cases = {
      {"https://studio.example.com/my-studio/", "https://studio.example.com/my-studio/"},
      {"https://other.example/x?y", "https://other.example/x?y"},
      {"http://other.example/", "http://other.example/"},
      {"about:blank", std::nullopt},
      {"mailto:someone@other.example", "mailto:someone@other.example"},
      {"tel:+4930123", "tel:+4930123"},
      {"javascript:alert(1)", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
  };
  shell::NewWindowRequest request;
  request.width = 400;
  request.height = 300;
  request.opener_label = "main";
  for (const auto& [address, sent_out] : cases) {
    SCOPED_TRACE(address);
    new_log();
    EXPECT_EQ(quillmarch::new_window_hook(url(address), request), shell::NewWindowAnswer::Deny);
    std::vector<std::string> expected;
    if (sent_out) expected.push_back("1|" + *sent_out);
    EXPECT_EQ(opened(expected.size()), expected);
  }
}

TEST_F(RecordingOpener, AMissingOpenerChangesNothingForTheCaller) {
  // PATH now holds nothing but an empty directory, so neither the opener nor the marker could
  // write a log. The test therefore checks just the hooks' answers and that the calls return;
  // TearDown() puts PATH back.
  setenv("PATH", (dir_ / "empty").c_str(), 1);
  EXPECT_FALSE(quillmarch::navigation_hook(url("https://other.example/"), kStudio));
  EXPECT_EQ(quillmarch::new_window_hook(url("https://other.example/"), {}),
            shell::NewWindowAnswer::Deny);
  quillmarch::open_in_browser(url("https://other.example/"));
}
