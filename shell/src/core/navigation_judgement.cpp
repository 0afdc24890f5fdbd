/*
 * Decides by address, Referer, gesture and time whose navigation or window request the engine is
 * asking about. A mark is announced first and taken once; the outcome reaches
 * is_top_document_navigation as `announced`, while request_source's result is what admit judges.
 * All ages are measured against the time the caller passes in.
 */
#include "core/navigation_judgement.hpp"

#include <algorithm>

#include "shell/core/url.hpp"

namespace shell {

namespace {

std::string_view without_fragment(std::string_view address) {
  // Without a '#', find returns npos and substr keeps the whole address.
  return address.substr(0, address.find('#'));
}

}  // namespace

void TopNavigationMarks::announce(std::string_view address, std::int64_t now_us) {
  forget_old(now_us);
  if (marks_.size() == kCapacity) marks_.pop_front();
  marks_.push_back({std::string(address), now_us});
}

bool TopNavigationMarks::take(std::string_view address, std::int64_t now_us) {
  forget_old(now_us);
  auto found = std::find_if(marks_.begin(), marks_.end(), [&](const Mark& mark) {
    return same_document_address(mark.address, address);
  });
  if (found == marks_.end()) return false;
  // With A, B, C waiting, taking B leaves only C; the oldest match is used, so a repeated address
  // keeps its later mark.
  marks_.erase(marks_.begin(), found + 1);
  return true;
}

void TopNavigationMarks::forget_old(std::int64_t now_us) {
  while (!marks_.empty() && now_us - marks_.front().time_us > kLifetimeUs) marks_.pop_front();
}

bool same_document_address(std::string_view a, std::string_view b) {
  return !a.empty() && without_fragment(a) == without_fragment(b);
}

bool is_top_document_navigation(const NavigationFacts& facts) {
  if (facts.redirect)
    return facts.top_load_pending && same_document_address(facts.address, facts.view_address);
  return facts.announced;
}

void NewWindowGate::top_document_clicked(std::int64_t now_us) { last_top_click_us_ = now_us; }

bool NewWindowGate::admit(RequestSource source, bool user_gesture, std::int64_t now_us) {
  if (source == RequestSource::OtherOrigin) return false;
  if (source == RequestSource::Unknown) {
    // Only the gesture of a click the top document saw itself vouches for it.
    return user_gesture && last_top_click_us_ && now_us - *last_top_click_us_ >= 0 &&
           now_us - *last_top_click_us_ <= kClickUs;
  }
  if (user_gesture) return true;
  // A refusal leaves the timestamp alone, so of requests at 0, 1 and 2 seconds the first and third
  // pass.
  if (last_ungestured_us_ && now_us - *last_ungestured_us_ < kQuietUs) return false;
  last_ungestured_us_ = now_us;
  return true;
}

RequestSource request_source(std::optional<std::string_view> referer, std::string_view top_origin) {
  if (!referer || referer->empty()) return RequestSource::Unknown;
  std::optional<Url> parsed = Url::parse(*referer);
  if (!parsed) return RequestSource::OtherOrigin;
  const std::string origin = parsed->origin();
  // Opaque origins all read "null", so equal text there proves nothing shared.
  return origin != "null" && origin == top_origin ? RequestSource::TopOrigin
                                                  : RequestSource::OtherOrigin;
}

}  // namespace shell
