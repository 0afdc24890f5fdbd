/*
 * Encodes and decodes the frames a second launch sends. The sender passes a Handoff through
 * build_payload and frame_message, and may append token_frame. The receiver feeds bytes to a
 * FrameReader until its state leaves NeedMore, then gives id and payload to decode_payload; bytes
 * the reader did not take go to activation_token_after.
 */
#include "core/handoff_message.hpp"

#include <algorithm>

#include "core/utf8_repair.hpp"

namespace shell::single_instance {
namespace {

// Lowest byte first whatever the host's byte order: 1543 (0x607) becomes 07 06 00 00.
void append_u32_le(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<char>((value >> shift) & 0xff));
}

std::uint32_t read_u32_le(std::string_view bytes) {
  std::uint32_t value = 0;
  // The unsigned cast keeps bytes from 0x80 up from being sign-extended over the higher bits.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  return value;
}

std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      // The rest is a piece even when empty, so the result is never empty and from_pieces can take
      // front().
      pieces.emplace_back(text.substr(start));
      return pieces;
    }
    pieces.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

Handoff from_pieces(std::vector<std::string> pieces) {
  Handoff handoff;
  handoff.cwd = std::move(pieces.front());
  handoff.args.assign(std::make_move_iterator(pieces.begin() + 1),
                      std::make_move_iterator(pieces.end()));
  return handoff;
}

}  // namespace

std::string build_payload(const Handoff& handoff) {
  std::string payload = repair_utf8(handoff.cwd);
  for (const auto& arg : handoff.args) {
    payload.push_back('\0');
    payload += repair_utf8(arg);
  }
  return payload;
}

std::string frame_message(std::uint32_t id, std::string_view payload) {
  std::string frame;
  frame.reserve(kFrameHeaderSize + payload.size());
  append_u32_le(frame, id);
  append_u32_le(frame, static_cast<std::uint32_t>(payload.size()));
  frame += payload;
  return frame;
}

// An empty optional differs from every char, so a close without an answer counts as taken.
bool handoff_taken(std::optional<char> answer) { return answer != kDeclinedAnswer; }

bool is_activation_token(std::string_view token) {
  return !token.empty() && token.size() <= kMaxActivationTokenSize &&
         std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c <= '~'; });
}

std::string token_frame(std::string_view token) {
  if (!is_activation_token(token)) return {};
  return frame_message(kActivationTokenId, token);
}

std::string activation_token_after(std::string_view trailer) {
  FrameReader reader;
  reader.feed(trailer);
  if (reader.state() != FrameReader::State::Complete || reader.id() != kActivationTokenId ||
      !is_activation_token(reader.payload()))
    return {};
  return reader.payload();
}

std::optional<Handoff> decode_payload(std::uint32_t id, std::string_view payload) {
  if (id == kHandoffId) return from_pieces(split(repair_utf8(payload), '\0'));
  if (id == kLegacyHandoffId) {
    // When there is no NUL, find gives npos and substr keeps the whole payload.
    std::string_view text = payload.substr(0, payload.find('\0'));
    return from_pieces(split(repair_utf8(text), '|'));
  }
  return std::nullopt;
}

std::size_t FrameReader::feed(std::string_view bytes) {
  std::size_t taken = 0;
  // The header may arrive split over several calls; header_ keeps the partial bytes, and id_ and
  // length_ are set only once all 8 are there.
  if (state_ == State::NeedMore && header_.size() < kFrameHeaderSize) {
    std::size_t n = std::min(bytes.size(), kFrameHeaderSize - header_.size());
    header_.append(bytes.substr(0, n));
    taken += n;
    if (header_.size() < kFrameHeaderSize) return taken;
    id_ = read_u32_le(header_);
    length_ = read_u32_le(std::string_view(header_).substr(4));
    if (length_ > kMaxPayloadSize) {
      state_ = State::TooLarge;
      return taken;
    }
  }
  // Runs in the same call that completes the header, so a zero-length payload completes at once.
  // With length 5, a first feed of 10 bytes takes 8 and 2, leaving 3 to come.
  if (state_ == State::NeedMore) {
    std::size_t n = std::min<std::size_t>(bytes.size() - taken, length_ - payload_.size());
    payload_.append(bytes.substr(taken, n));
    taken += n;
    if (payload_.size() == length_) state_ = State::Complete;
  }
  return taken;
}

}  // namespace shell::single_instance
