// The result type: the system error number travels beside the text, failures pass through
// callers unchanged, and asking for what is not there ends the process clearly.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "shell/core/result.hpp"
#include "shell/core/system_error.hpp"

namespace {

shell::Result<int> parse_digit(char c) {
  // The text given here goes in front of the system's message, so 'x' gives "x: Invalid argument
  // (os error 22)".
  if (c < '0' || c > '9') return shell::fail_system(EINVAL, std::string(1, c));
  return c - '0';
}

shell::Result<int> sum_of_digits(const char* text) {
  int sum = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    auto digit = parse_digit(*p);
    // Leaves the function with the digit's own error, so the dereference below runs only on a
    // success; on a failure it would end the process.
    SHELL_RETURN_IF_FAILED(digit);
    sum += *digit;
  }
  return sum;
}

TEST(Result, CarriesTheSystemErrorNumberBesideTheText) {
  struct Case {
    shell::Result<void> result;
    std::string message;
    // 0 stands for a failure that has no system error number, as fail gives it.
    int number;
  };
  const Case cases[] = {
      {shell::fail("unknown path"), "unknown path", 0},
      {shell::fail_system(ENOENT), "No such file or directory (os error 2)", ENOENT},
      {shell::fail_system(EACCES, "/run/x"), "/run/x: Permission denied (os error 13)", EACCES},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.result.ok()) << c.message;
    EXPECT_EQ(c.result.error(), c.message);
    EXPECT_EQ(c.result.system_error(), c.number) << c.message;
  }
}

TEST(Result, ReturnIfFailedPassesTheErrorOnWhole) {
  auto sum = sum_of_digits("123");
  ASSERT_TRUE(sum.ok());
  EXPECT_EQ(*sum, 6);
  // 1 and 2 are added, then x ends the loop: the partial sum 3 is dropped and 4 is never parsed.
  auto failed = sum_of_digits("12x4");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "x: Invalid argument (os error 22)");
  EXPECT_EQ(failed.system_error(), EINVAL);
  // Taking the error treats the result as an rvalue, so this comes after the checks that still
  // read it.
  shell::Error taken = std::move(failed).take_error();
  EXPECT_EQ(taken.system_error, EINVAL);
}

TEST(ResultDeathTest, AskingForWhatIsNotThereEndsTheProcess) {
  // This style runs the test program anew for each death check instead of going on from a bare
  // fork, which matters when other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH((void)shell::success().error(), "shell::Result: error of a successful result");
  EXPECT_DEATH((void)shell::Result<int>(7).system_error(),
               "shell::Result: error of a successful result");
  EXPECT_DEATH((void)shell::Result<int>(shell::fail("x")).value(),
               "shell::Result: value of a failed result");
  EXPECT_DEATH((void)*shell::Result<std::string>(shell::fail("x")),
               "shell::Result: value of a failed result");
}

}  // namespace
