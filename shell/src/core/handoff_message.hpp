#pragma once
// The message a second launch hands to the running instance: its working folder and its
// arguments, framed for a byte stream.
//
// Frame: the data identifier (4 bytes, little endian), the payload length (4 bytes, little
// endian), then the payload.
// Payload of identifier 1543: the working folder as UTF-8 (empty when unknown), then for each
// argument, the program path first, one NUL byte and the argument as UTF-8.
// Payload of identifier 1542, an older form: text up to its first NUL byte, pieces separated
// by "|". In both forms the first piece is the working folder, the rest are the arguments.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell::single_instance {

inline constexpr std::uint32_t kHandoffId = 1543;
inline constexpr std::uint32_t kLegacyHandoffId = 1542;
inline constexpr std::size_t kFrameHeaderSize = 8;
// Above any argument list Linux passes to a process (at most 6 MiB with the environment), so
// a real launch is never refused, while a runaway peer cannot make us buffer without end.
inline constexpr std::uint32_t kMaxPayloadSize = 8u << 20;

struct Handoff {
  std::vector<std::string> args;  // the program path first
  std::string cwd;                // empty when the launch could not determine it
};

// The payload of identifier 1543; invalid UTF-8 in the folder or an argument becomes U+FFFD.
std::string build_payload(const Handoff& handoff);

// The frame of one message.
std::string frame_message(std::uint32_t id, std::string_view payload);

// Splits a payload as its identifier says, decoding UTF-8 forgivingly. Nothing for an
// identifier that is not a hand-off.
std::optional<Handoff> decode_payload(std::uint32_t id, std::string_view payload);

// Collects one frame from a byte stream that arrives in pieces.
class FrameReader {
 public:
  enum class State { NeedMore, Complete, TooLarge };

  // Takes bytes up to the end of the frame and returns how many it took; bytes after the
  // frame are left to the caller. Takes nothing once the frame is complete or refused.
  std::size_t feed(std::string_view bytes);
  State state() const { return state_; }

  // Valid once complete.
  std::uint32_t id() const { return id_; }
  const std::string& payload() const { return payload_; }

 private:
  State state_ = State::NeedMore;
  std::string header_;
  std::uint32_t id_ = 0;
  std::uint32_t length_ = 0;
  std::string payload_;
};

}  // namespace shell::single_instance
