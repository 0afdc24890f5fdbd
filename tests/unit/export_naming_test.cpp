// Naming of result and staging folders: the display name from a title, the 255-byte name
// limit, report numbers, the staging folder's name and the clock count in it.

#include <gtest/gtest.h>

#include <string>

#include "export/export_clock.hpp"
#include "export/result_dir.hpp"
#include "export/sanitize_title.hpp"
#include "export/staging.hpp"

using namespace quillmarch::export_;

namespace {

// Checks the pure naming rules of an export against fixed strings, without touching the disk. A
// title is first reduced to a display name, then joined with the report number and shortened until
// the whole name fits. The staging name takes the same number with a count of nanoseconds instead
// of a title. Repeated characters of known byte length place the inputs exactly on the limits.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct TitleCase {
  const char* what;
  std::string title;
  std::string display;
};

}  // namespace

// The cases fix an order: keep the first 80 characters, turn each one that is not allowed into one
// space, trim spaces and dots at both ends, and fall back to "Результат" if nothing is left. With
// 79 emoji and "xy", the x is character 80 and y is cut, which leaves "x"; trimming before the cut
// would give "xy".
TEST(SanitizeTitle, MapsTrimsAndCuts) {
  const TitleCase cases[] = {
      {"empty", "", "Результат"},
      {"only spaces, dots and symbols", " . ..?!/\\:*\"<>|😀 .. ", "Результат"},
      {"example with kept inner spaces", "...  Отчёт: Q1/2024?  ...", "Отчёт  Q1 2024"},
      {"guillemets and parentheses stay", "«Итоги» (2024)", "«Итоги» (2024)"},
      {"kept punctuation", "a-b_c.d (e)", "a-b_c.d (e)"},
      {"runs of spaces are not merged", "a / b", "a   b"},
      {"controls, tab, line break, no-break space, emoji",
       "a\tb\nc\u00A0d😀e\x01"
       "f",
       "a b c d e f"},
      {"letters and digits of any script", "日本語 Ελληνικά ٣٤ Ⅻ ½ ²", "日本語 Ελληνικά ٣٤ Ⅻ ½ ²"},
      {"quotation marks and other punctuation", "\"a\" 'b' „c“ d, e; f!", "a   b   c  d  e  f"},
      {"ill-formed UTF-8 is one character that becomes a space",
       "a\xff"
       "b",
       "a b"},
      {"100 letters keep the first 80", repeat("ж", 100), repeat("ж", 80)},
      {"80th character a question mark is trimmed", repeat("ж", 79) + "?tail", repeat("ж", 79)},
      {"counted in characters, not bytes", repeat("😀", 79) + "x" + "y", "x"},
      {"the 81st character is ignored", repeat("😀", 80) + "x", "Результат"},
      {"trailing dots and spaces inside the cut", "Итоги. . .", "Итоги"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_title(c.title), c.display) << c.what;
}

// Linux counts names in bytes; Windows counts UTF-16 units, where a title of 80 characters
// always fits (tests/windows/export/export_windows_test.cpp).
#ifndef _WIN32
TEST(ResultFolderName, IsDisplayNameDashAndNumberWithin255Bytes) {
  // The longest and shortest valid numbers. They leave 255 - 5 - 48 = 202 and 255 - 5 - 12 = 238
  // bytes for the title, so 67 three-byte characters (201) or 79 (237) fit, and a character is not
  // split to fill the rest.
  const std::string id48(48, 'a');
  const std::string id12 = "0123456789ab";
  EXPECT_EQ(result_folder_name("Квартальный отчёт", "0123456789ab"),
            "Квартальный отчёт — 0123456789ab");
  EXPECT_EQ(result_folder_name("", id12), "Результат — " + id12);

  // 80 CJK characters are 240 bytes: with " — " (5 bytes) and 48 digits only 67 fit in 255.
  EXPECT_EQ(result_folder_name(repeat("漢", 80), id48), repeat("漢", 67) + " — " + id48);
  // With 12 digits 79 fit.
  EXPECT_EQ(result_folder_name(repeat("漢", 80), id12), repeat("漢", 79) + " — " + id12);
  // What is left after the cut is trimmed again.
  EXPECT_EQ(result_folder_name(repeat("漢", 66) + " ." + repeat("漢", 12), id48),
            repeat("漢", 66) + " — " + id48);
  // A long Latin title always fits and is left alone.
  EXPECT_EQ(result_folder_name(repeat("a", 80), id48), repeat("a", 80) + " — " + id48);
  for (const auto& title : {repeat("漢", 80), repeat("😀", 80), repeat("ж", 80)})
    EXPECT_LE(result_folder_name(title, id48).size(), 255u);
}
#endif

TEST(ReportNumber, LengthAndHexDigits) {
  struct Case {
    std::string id;
    bool valid;
  };
  // The dashed number and the one in Arabic-Indic digits have an allowed length in characters and
  // in bytes, so it is the digit check that must refuse them.
  const Case cases[] = {
      {std::string(11, 'a'), false},
      {std::string(12, 'a'), true},
      {std::string(48, 'F'), true},
      {std::string(49, 'a'), false},
      {"0123-4567-89ab", false},
      {"ABCDEF012345", true},
      {"abcdef012345", true},
      {"aBcDeF012345", true},
      {"0123456789ag", false},
      {"0123456789a ", false},
      {"", false},
      {"٠١٢٣٤٥٦٧٨٩٠١", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_report_number(c.id), c.valid) << c.id;
}

TEST(StagingNameFor, NumberAndCount) {
  EXPECT_EQ(staging_name_for("0123456789ab", 1700000000123456789u),
            ".quillmarch-0123456789ab-1700000000123456789");
  EXPECT_EQ(staging_name_for("ABCDEF012345", 0), ".quillmarch-ABCDEF012345-0");
}

TEST(ExportClock, CountsWholeNanosecondsSince1970) {
  // Seconds times 1,000,000,000 plus the nanosecond part. For 20,000,000,000 seconds that is about
  // 2.0e19, above the 64-bit maximum of about 1.8e19.
  auto count = nanoseconds_since_epoch(timespec{1'700'000'000, 123'456'789});
  ASSERT_TRUE(count.ok());
  EXPECT_EQ(to_decimal(*count), "1700000000123456789");
  // Beyond 64 bits the count stays exact.
  auto late = nanoseconds_since_epoch(timespec{20'000'000'000, 5});
  ASSERT_TRUE(late.ok());
  EXPECT_EQ(to_decimal(*late), "20000000000000000005");
  EXPECT_EQ(to_decimal(static_cast<Nanoseconds>(-1)), "340282366920938463463374607431768211455");

  // One nanosecond before 1970: an error, since an unsigned count would wrap to a huge number.
  auto before = nanoseconds_since_epoch(timespec{-1, 999'999'999});
  ASSERT_FALSE(before.ok());
  EXPECT_EQ(before.error(), "second time provided was later than self");

  auto now = nanoseconds_since_epoch();
  ASSERT_TRUE(now.ok());
  // The cast comes before the multiplication because int times unsigned int would be computed in
  // 32 bits and wrap.
  EXPECT_GT(*now, static_cast<Nanoseconds>(1'600'000'000) * 1'000'000'000u);
}
