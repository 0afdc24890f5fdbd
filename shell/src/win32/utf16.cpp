/*
 * Converts between UTF-8 and UTF-16 through ICU, each way writing once into a buffer sized for the
 * worst case and then trimming it to the length ICU reports; empty, oversized or failing input
 * gives an empty string.
 */
#include "shell/win32/utf16.hpp"

#include <unicode/ustring.h>

#include <climits>

namespace shell::win32 {

// The casts below hand wchar_t buffers to ICU as UChar.
static_assert(sizeof(wchar_t) == sizeof(UChar));

std::wstring to_utf16(std::string_view utf8) {
  if (utf8.empty() || utf8.size() > INT32_MAX) return {};
  // Never more UTF-16 units than UTF-8 bytes, U+FFFD for a bad byte included.
  std::wstring out(utf8.size(), L'\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                       &length, utf8.data(), static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr,
                       &status);
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return {};
  out.resize(static_cast<std::size_t>(length));
  return out;
}

std::string to_utf8(std::wstring_view utf16) {
  if (utf16.empty() || utf16.size() > INT32_MAX / 3) return {};
  // A unit needs at most three bytes: U+20AC takes three, a surrogate pair four for its two units,
  // and U+FFFD three.
  std::string out(utf16.size() * 3, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length,
                     reinterpret_cast<const UChar*>(utf16.data()),
                     static_cast<int32_t>(utf16.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return {};
  out.resize(static_cast<std::size_t>(length));
  return out;
}

}  // namespace shell::win32
