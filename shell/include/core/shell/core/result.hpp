#pragma once
// A value or the exact text of what went wrong, with the system error number behind the text
// where there is one. Callers decide what to do with the error; nothing here throws. Asking a
// success for its error, or a failure for its value, is a programming error: it ends the
// process at once with a message on the standard error stream.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace shell {

struct Error {
  std::string message;
  int system_error = 0;  // the errno behind `message`; 0 when there is none
};

inline Error fail(std::string message) { return Error{std::move(message)}; }

namespace result_detail {
[[noreturn]] inline void misuse(const char* what) {
  std::fprintf(stderr, "shell::Result: %s\n", what);
  std::abort();
}
}  // namespace result_detail

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return *checked_value(); }
  const T& value() const& { return *checked_value(); }
  T&& value() && { return std::move(*checked_value()); }
  T* operator->() { return checked_value(); }
  const T* operator->() const { return checked_value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const std::string& error() const { return checked_error().message; }
  int system_error() const { return checked_error().system_error; }
  Error take_error() && {
    (void)checked_error();
    return std::get<1>(std::move(v_));
  }

 private:
  T* checked_value() {
    if (!ok()) result_detail::misuse("value of a failed result");
    return std::get_if<0>(&v_);
  }
  const T* checked_value() const {
    if (!ok()) result_detail::misuse("value of a failed result");
    return std::get_if<0>(&v_);
  }
  const Error& checked_error() const {
    if (ok()) result_detail::misuse("error of a successful result");
    return *std::get_if<1>(&v_);
  }

  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return checked_error().message; }
  int system_error() const { return checked_error().system_error; }
  Error take_error() && {
    (void)checked_error();
    return std::move(*error_);
  }

 private:
  const Error& checked_error() const {
    if (ok()) result_detail::misuse("error of a successful result");
    return *error_;
  }

  std::optional<Error> error_;
};

inline Result<void> success() { return {}; }

}  // namespace shell

// In a function that gives a Result: when `result` (a Result variable) failed, gives its error
// back to the caller at once.
#define SHELL_RETURN_IF_FAILED(result)                    \
  do {                                                    \
    if (!(result)) return std::move(result).take_error(); \
  } while (false)
