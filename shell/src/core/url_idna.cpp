#include "core/url_idna.hpp"

#include <unicode/uidna.h>

#include <vector>

#include "core/url_host.hpp"
#include "core/url_percent.hpp"

namespace shell::url_detail {

namespace {

// Web addresses use nontransitional processing with the bidirectional and joiner checks.
const UIDNA* uts46() {
  static const UIDNA* const instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* idna =
        uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                            UIDNA_NONTRANSITIONAL_TO_UNICODE,
                        &status);
    return U_SUCCESS(status) ? idna : nullptr;
  }();
  return instance;
}

// ICU always checks hyphens and DNS lengths; web addresses check neither, so those
// errors do not count.
constexpr uint32_t kIgnoredErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                    UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                    UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// A forbidden host code point, a C0 control, "%" or U+007F.
bool is_forbidden_domain_code_point(unsigned char c) {
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

bool needs_uts46(std::string_view domain) {
  for (unsigned char c : domain) {
    if (c >= 0x80) return true;
  }
  // An ASCII name needs the full processing only when a label claims to be Punycode.
  std::size_t label_start = 0;
  for (;;) {
    const std::string_view label = domain.substr(label_start, 4);
    if (label.size() == 4 && ascii_lowercase(label) == "xn--") return true;
    const std::size_t dot = domain.find('.', label_start);
    if (dot == std::string_view::npos) return false;
    label_start = dot + 1;
  }
}

std::optional<std::string> uts46_to_ascii(std::string_view domain) {
  const UIDNA* idna = uts46();
  if (idna == nullptr) return std::nullopt;
  std::vector<char> buffer(domain.size() * 4 + 64);
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length =
        uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                               buffer.data(), static_cast<int32_t>(buffer.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      buffer.resize(static_cast<std::size_t>(length) + 1);
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~kIgnoredErrors) != 0) return std::nullopt;
    return std::string(buffer.data(), static_cast<std::size_t>(length));
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain) {
  std::optional<std::string> result =
      needs_uts46(domain) ? uts46_to_ascii(domain) : ascii_lowercase(domain);
  if (!result || result->empty()) return std::nullopt;
  for (unsigned char c : *result) {
    if (is_forbidden_domain_code_point(c)) return std::nullopt;
  }
  return result;
}

}  // namespace shell::url_detail
