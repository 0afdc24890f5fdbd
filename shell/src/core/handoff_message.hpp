#pragma once
// The message a second launch hands to the running instance: its working folder, its
// arguments and the activation token its launcher gave it, framed for a byte stream.
//
// Frame: the data identifier (4 bytes, little endian), the payload length (4 bytes, little
// endian), then the payload.
// Payload of identifier 1543: the working folder as UTF-8 (empty when unknown), then for each
// argument, the program path first, one NUL byte and the argument as UTF-8.
// Payload of identifier 1542, an older form: text up to its first NUL byte, pieces separated
// by "|". In both forms the first piece is the working folder, the rest are the arguments.
//
// The hand-off frame may be followed by one frame of identifier 1544 whose payload is the
// activation token. Readers before it stop at the end of the first frame and never see it,
// and a launch without a token sends exactly what they expect. The sender writes the last
// byte of the hand-off frame and the whole token frame in one small write, so a reader that
// has that byte has the token frame as well: it takes what has arrived and never waits for a
// token that an older sender will not send.
//
// The receiver answers with one byte once it is done with the message: kTakenAnswer when it
// has acted on it, kDeclinedAnswer when it has not (it is closing, or let the connection go
// for a newer one): the sender then tries again, and may become the running instance itself.
// Receivers before the answer close the connection without a byte once they have handled the
// message, and senders before it read up to the close and ignore what came.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell::single_instance {

inline constexpr std::uint32_t kHandoffId = 1543;
inline constexpr std::uint32_t kLegacyHandoffId = 1542;
inline constexpr std::uint32_t kActivationTokenId = 1544;
inline constexpr std::size_t kFrameHeaderSize = 8;
// Above any argument list Linux passes to a process (at most 6 MiB with the environment), so
// a real launch is never refused, while a runaway peer cannot make us buffer without end.
inline constexpr std::uint32_t kMaxPayloadSize = 8u << 20;
// Far above the tokens launchers make (a UUID, or a startup notification identifier with a
// program name, a host name and a time), small enough to travel in one write.
inline constexpr std::size_t kMaxActivationTokenSize = 512;
// What a reader keeps of the bytes after the hand-off frame: one token frame at most.
inline constexpr std::size_t kMaxTrailerSize = kFrameHeaderSize + kMaxActivationTokenSize;

inline constexpr char kTakenAnswer = '\x06';
inline constexpr char kDeclinedAnswer = '\x15';

// Whether the receiver took the message, from the first byte it sent back (none when it
// closed the connection without an answer, as readers before the answer do once they have
// handled the message): only a declining answer says that it did not.
bool handoff_taken(std::optional<char> answer);

struct Handoff {
  std::vector<std::string> args;  // the program path first
  std::string cwd;                // empty when the launch could not determine it
  // The launcher's token for raising the window (xdg-activation on Wayland, startup
  // notification on X11); empty when the launch had none or it was not a valid token.
  std::string activation_token = {};
};

// A token the window may be presented with: 1 to kMaxActivationTokenSize bytes, each a
// printable ASCII character other than the space ('!' to '~').
bool is_activation_token(std::string_view token);

// The payload of identifier 1543; invalid UTF-8 in the folder or an argument becomes U+FFFD.
std::string build_payload(const Handoff& handoff);

// The frame of one message.
std::string frame_message(std::uint32_t id, std::string_view payload);

// The frame of identifier 1544 that follows the hand-off frame: empty when `token` is not an
// activation token, so that nothing follows.
std::string token_frame(std::string_view token);

// The token in the bytes that followed the hand-off frame: the payload of a complete frame of
// identifier 1544 at their start when it is an activation token, else empty. Whatever comes
// after that frame is ignored.
std::string activation_token_after(std::string_view trailer);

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
