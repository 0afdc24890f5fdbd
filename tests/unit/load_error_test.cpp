// The error page's address and the pace of tries after a failed load.

#include <gtest/gtest.h>

#include <string>

#include "core/load_error.hpp"

namespace {

TEST(LoadError, TriesDoubleFromOneSecondUpToThirty) {
  // Indexed by failures - 1. The fifth failure waits 16 seconds; the sixth would double to 32 and
  // is held at 30.
  const int expected[] = {1, 2, 4, 8, 16, 30, 30, 30};
  for (int failures = 1; failures <= 8; ++failures)
    EXPECT_EQ(shell::retry_delay_seconds(failures), expected[failures - 1]) << failures;
  // A count this high would overflow an int if the delay were simply doubled each time, so the
  // limit has to hold here too.
  EXPECT_EQ(shell::retry_delay_seconds(1000), 30);
}

// 501 and 505 sit just outside the accepted range of 502 to 504, and 500 shows that a server error
// alone is not enough.
TEST(LoadError, OnlyGatewayAndUnavailableAnswersCount) {
  struct Case {
    int status;
    bool unavailable;
  } cases[] = {{200, false}, {404, false}, {500, false}, {501, false},
               {502, true},  {503, true},  {504, true},  {505, false}};
  for (const auto& c : cases)
    EXPECT_EQ(shell::is_unavailable_status(c.status), c.unavailable) << c.status;
}

// The "&" and "=" inside a detail must come out as %26 and %3D; otherwise "&target=x" in the
// message would become a parameter of its own. Cyrillic letters are escaped byte by byte as UTF-8,
// and a retry of -1 is written as 0.
TEST(LoadError, AddressCarriesEveryValueAsOneComponentAndNoAddressToTry) {
  struct Case {
    shell::LoadError error;
    int retry;
    std::string address;
  } cases[] = {
      {{shell::LoadErrorKind::Refused, "Could not connect: Connection refused"},
       4,
       "quillmarch://localhost/load-error.html?reason=refused"
       "&detail=Could%20not%20connect%3A%20Connection%20refused&retry=4"},
      {{shell::LoadErrorKind::Tls, "100% <bad> & \"wrong\" https://s.example/?a=1&target=x"},
       30,
       "quillmarch://localhost/load-error.html?reason=tls"
       "&detail=100%25%20%3Cbad%3E%20%26%20%22wrong%22%20https%3A%2F%2Fs.example%2F%3Fa%3D1%26"
       "target%3Dx&retry=30"},
      {{shell::LoadErrorKind::Failed, "Ошибка"},
       -1,
       "quillmarch://localhost/load-error.html?reason=failed&detail=%D0%9E%D1%88%D0%B8%D0%B1"
       "%D0%BA%D0%B0&retry=0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shell::load_error_address("quillmarch://localhost/load-error.html", c.error, c.retry),
              c.address);
}

}  // namespace
