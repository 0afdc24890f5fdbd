// One running instance per user: the hand-off message, the private folder, the lock across
// real processes, the hand-off socket and its reading on the main loop.

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/handoff_message.hpp"
#include "core/utf8_repair.hpp"
#include "gtk/handoff_receiver.hpp"
#include "posix/handoff_socket.hpp"
#include "posix/instance_lock.hpp"
#include "posix/runtime_folder.hpp"
#include "posix/single_instance_check.hpp"
#include "temp_folder.hpp"

// Exercises a one-instance-per-user mechanism from its byte format up to races between real
// processes. Table-driven tests check the encoding, the choice of folder and the activation token
// on plain values. The later tests bind sockets in a temporary folder, then play the sender on
// another thread or in a spawned probe process while the test thread runs the GLib main loop or
// accepts by hand. The lock decides who is first; a launch that finds it taken connects to the
// holder's socket, sends one frame plus an optional token frame, and waits for an answer byte or a
// close. Helpers that poll the receiver need the loop to run between calls, because the receiver
// makes progress only there.
extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace si = shell::single_instance;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The identifier is the stem of the names on disk: the tests expect the lock at this name plus
// "-sim", the socket at this name plus "-siw", and the folder in the shared directory at this name
// plus the user id. Changing one suffix in the program breaks the tests that spell it out.
const std::string kId = "org.example.probe";
const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Sets just the session folder, so a test using it points the lock and the socket at its own
// temporary folder and cannot meet an instance running outside the test.
shell::RuntimeFolderSources private_dir(const std::string& path) {
  shell::RuntimeFolderSources sources;
  sources.xdg_runtime_dir = path;
  return sources;
}

shell::RuntimeFolderSources in_home(const std::string& home) {
  shell::RuntimeFolderSources sources;
  sources.home = home;
  return sources;
}

// Uses EXPECT rather than ASSERT because a fatal assertion needs a function that returns void. A
// failure is therefore recorded with its reason before the value is taken.
shell::RuntimeFolder open_folder(const std::string& path) {
  auto folder = shell::open_private_folder(path);
  EXPECT_TRUE(folder.ok()) << folder.error();
  return std::move(folder).value();
}

// An empty descriptor means that nobody listens at the path, which is how the tests recognise a
// stale or stopped socket. A successful connect does not mean the peer has accepted: the kernel
// completes it as soon as the connection is in the listen queue.
shell::UniqueFd connect_to(const std::string& path) {
  shell::UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address starts zeroed and at most one byte less than its size is copied, so the path stays
  // terminated by a zero byte.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
  return fd;
}

void send_all(int fd, std::string_view bytes) {
  // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE would end
  // the whole test program. A failed assertion here leaves this helper, not the test that called
  // it.
  ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

// Looks without waiting, so it suits a loop condition. An answer byte still in the socket is
// consumed and gives false; the next call then sees the end of the stream and gives true. Once
// closed, it keeps giving true on later calls.
bool peer_closed(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return false;
  char byte;
  return recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}

// The byte the receiver answered before it closed the connection; nothing when it closed
// without one, or has not answered yet.
std::optional<char> answer_on(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return std::nullopt;
  char byte = 0;
  // The byte is taken out of the socket, so a second call on the same connection no longer finds
  // it. An end of stream reads as 0 bytes and gives nothing.
  if (recv(fd, &byte, 1, MSG_DONTWAIT) != 1) return std::nullopt;
  return byte;
}

// Runs the default main context until `done` holds or a generous deadline passes.
bool run_loop_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
  const auto deadline = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    // Dispatches what is ready and never blocks. A blocking iteration could sleep past a condition
    // that another thread makes true, such as a finished future, because that does not wake the
    // context.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (!done()) {
      // With no descriptors to watch, this poll is simply a sleep of 2 ms, which keeps the wait
      // from taking a whole processor.
      pollfd none{-1, 0, 0};
      poll(&none, 0, 2);
    }
  }
  return true;
}

// A launch of the stand-in program in its own process, with the runtime folder given through
// the environment as the program gets it.
class Probe {
 public:
  // `env`: variables added to this process's environment, whose activation token variables it
  // does not pass on.
  Probe(const std::string& runtime_dir, const std::vector<std::string>& args,
        const std::string& cwd = "", const std::vector<std::string>& env_added = {}) {
    // Both pipes are close-on-exec so that probes started later do not inherit this one's ends. A
    // stray copy of the write end would keep the probe's standard input open after close_input().
    // The dup2 actions below make copies without that flag for the child itself.
    int in[2], out[2];
    pipe2(in, O_CLOEXEC);
    pipe2(out, O_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

    // The strings are all in place before any pointer to them is collected. Appending afterwards
    // could move them, and short strings keep their characters inside the moved object, so the
    // pointers would dangle.
    std::vector<std::string> argv_text = {QUILLMARCH_SINGLE_INSTANCE_PROBE, kId};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The runtime folder and the added variables come first, then the inherited ones without the
    // three names filtered below. Each of those names thus appears at most as often as the test
    // asked for, and a token in the environment of the test run cannot leak into a case.
    std::vector<std::string> env_text = {"XDG_RUNTIME_DIR=" + runtime_dir};
    env_text.insert(env_text.end(), env_added.begin(), env_added.end());
    for (char** e = environ; *e != nullptr; ++e) {
      std::string_view entry(*e);
      if (!entry.starts_with("XDG_RUNTIME_DIR=") && !entry.starts_with("XDG_ACTIVATION_TOKEN=") &&
          !entry.starts_with("DESKTOP_STARTUP_ID="))
        env_text.emplace_back(entry);
    }
    std::vector<char*> env;
    for (auto& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);

    EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), env.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent lets go of the child's ends. If it kept the write end of the output pipe,
    // read_line() would not see the end of the output when the probe exits and would wait out its
    // whole limit.
    close(in[0]);
    close(out[1]);
    input_.reset(in[1]);
    output_.reset(out[0]);
  }
  ~Probe() {
    // A probe already waited for has pid_ at -1 and is left alone. Otherwise it is killed and
    // reaped, so a test that fails halfway leaves neither a running process nor a zombie, and the
    // lock does not stay held.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      wait_exit();
    }
  }

  // The next line the probe prints; nothing when it ends or stays silent too long.
  std::optional<std::string> read_line(std::chrono::milliseconds limit = 30s) {
    // One deadline covers the whole call, however many reads a line takes. Buffered text is looked
    // at first, since one read may bring several lines: "first\n{...}\n" arriving together serves
    // two calls, the second without touching the pipe.
    const auto deadline = Clock::now() + limit;
    for (;;) {
      if (auto end = buffered_.find('\n'); end != std::string::npos) {
        std::string line = buffered_.substr(0, end);
        buffered_.erase(0, end + 1);
        return line;
      }
      // The rest is cut to whole milliseconds, so less than one millisecond left counts as none
      // and the call gives up.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      pollfd p{output_.get(), POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
        return std::nullopt;
      char chunk[4096];
      ssize_t n = read(output_.get(), chunk, sizeof chunk);
      // At the end of the output an unfinished line is dropped: without its newline it does not
      // count as a line.
      if (n <= 0) return std::nullopt;
      buffered_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // A first instance ends when its standard input closes.
  void close_input() { input_.reset(); }
  // SIGKILL cannot be caught, so the probe gets no chance to remove its socket file. This does not
  // reap the process; call wait_exit() afterwards to be sure that it is gone.
  void crash() { kill(pid_, SIGKILL); }
  // Returns the raw wait status, where 0 means a normal exit with code 0 and a death by signal is
  // nonzero. Clearing pid_ keeps the destructor from sending a signal to a number the system may
  // have given to another process.
  int wait_exit() {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  // The write end of the probe's standard input and the read end of its standard output. Closing
  // the first is the request to end that a first instance waits for.
  shell::UniqueFd input_, output_;
  std::string buffered_;
};

// --- The message --------------------------------------------------------------------------

TEST(RepairUtf8, KeepsValidTextAndReplacesEachIllFormedPart) {
  // The number of replacements matters, not just their presence. A sequence cut short but valid so
  // far becomes one, as E2 82 does, while bytes that can never start or continue a valid sequence
  // become one each: C0 AF gives two, ED A0 80 three and F4 90 80 80, beyond U+10FFFF, four. The
  // zero byte is valid text and stays. Literals are split after an escape where the next letter
  // would be read as another hex digit.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"plain /home/user", "plain /home/user"},
      {"Отчёт 日本 🙂", "Отчёт 日本 🙂"},
      {"a\xFF"
       "b",
       "a" + kReplacement + "b"},
      {"\xE2\x82", kReplacement},  // cut short
      {"\xE2\x82"
       "x",
       kReplacement + "x"},
      {"\xC0\xAF", kReplacement + kReplacement},                     // overlong
      {"\xED\xA0\x80", kReplacement + kReplacement + kReplacement},  // surrogate
      {"\xF4\x90\x80\x80", kReplacement + kReplacement + kReplacement + kReplacement},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::repair_utf8(c.in), c.out) << c.in;
}

// The texts hold zero bytes, so they are built with an explicit length; a plain literal would end
// at the first one. A last empty argument shows as a closing zero byte: 8 + 1 + 1 + 1 + 10 + 1 + 9
// + 1 = 32 bytes for the folder "/my docs" with four arguments. The payload with no bytes decodes
// to an empty folder and no arguments at all. Ill-formed bytes are already replaced when the
// payload is built, so launch and decoded differ there.
TEST(HandoffPayload, IsTheFolderThenEachArgumentAfterANulAndDecodesBack) {
  struct Case {
    si::Handoff launch;
    std::string payload;
    si::Handoff decoded;
  } cases[] = {
      {{{"/usr/bin/q"}, "/home/u"},
       std::string("/home/u\0/usr/bin/q", 18),
       {{"/usr/bin/q"}, "/home/u"}},
      {{{"/usr/bin/q"}, ""}, std::string("\0/usr/bin/q", 11), {{"/usr/bin/q"}, ""}},
      {{{"q", "a file.txt", "--opt=x y", ""}, "/my docs"},
       std::string("/my docs\0q\0a file.txt\0--opt=x y\0", 32),
       {{"q", "a file.txt", "--opt=x y", ""}, "/my docs"}},
      {{{"q", "bad\xFF"}, "/d\xC3"},
       "/d" + kReplacement + std::string("\0q\0bad", 6) + kReplacement,
       {{"q", "bad" + kReplacement}, "/d" + kReplacement}},
      {{{}, ""}, "", {{}, ""}},
  };
  for (const auto& c : cases) {
    std::string payload = si::build_payload(c.launch);
    EXPECT_EQ(payload, c.payload);
    auto decoded = si::decode_payload(si::kHandoffId, payload);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->cwd, c.decoded.cwd);
    EXPECT_EQ(decoded->args, c.decoded.args);
  }
}

// The identifier selects the separator. With 1542 the parts are split at '|' and reading stops at
// the first zero byte, so "/w|q|x\0ignored|y" ends with the argument "x". With 1543 they are split
// at zero bytes. For other identifiers, the token's 1544 among them, there is no result at all,
// which differs from an empty hand-off.
TEST(HandoffPayload, DecodesTheOlderFormAndPassesOverOtherIdentifiers) {
  struct Case {
    std::uint32_t id;
    std::string payload;
    std::optional<si::Handoff> decoded;
  } cases[] = {
      {1542, "/home/u|q|a b", si::Handoff{{"q", "a b"}, "/home/u"}},
      {1542, std::string("/w|q|x\0ignored|y", 16), si::Handoff{{"q", "x"}, "/w"}},
      {1542, "/only-folder", si::Handoff{{}, "/only-folder"}},
      {1542, "/w|\xFF", si::Handoff{{kReplacement}, "/w"}},
      {1543, "\xFF" + std::string("\0a", 2), si::Handoff{{"a"}, kReplacement}},
      {1544, std::string("/w\0q", 4), std::nullopt},
      {0, "", std::nullopt},
  };
  for (const auto& c : cases) {
    auto decoded = si::decode_payload(c.id, c.payload);
    // Both sides must agree on whether there is a result before either is read. That makes the
    // check below enough to keep from dereferencing an empty expected value.
    ASSERT_EQ(decoded.has_value(), c.decoded.has_value()) << c.id << " " << c.payload;
    if (!decoded) continue;
    EXPECT_EQ(decoded->cwd, c.decoded->cwd);
    EXPECT_EQ(decoded->args, c.decoded->args);
  }
}

// The accepted bytes run from '!' to '~', which leaves out the space, control bytes, DEL and
// anything beyond ASCII; the length runs from 1 to 512.
TEST(ActivationToken, IsPrintableAsciiWithoutSpacesAndOfBoundedLength) {
  struct Case {
    std::string token;
    bool valid;
  } cases[] = {
      {"0b5f3c1e-3c2d-4f51-9a1e-7d8e2b4a6c90", true},
      {"gnome-shell/Quillmarch Studio/2245-3-host_TIME81234", false},  // a space
      {"gnome-shell/quillmarch-studio/2245-3-host_TIME81234", true},
      {"x", true},
      {"!~", true},
      {std::string(512, 'x'), true},
      {std::string(513, 'x'), false},
      {"", false},
      {"tab\there", false},
      {"new\nline", false},
      {std::string("nul\0", 4), false},
      {"del\x7f", false},
      {"\xD1\x82\xD0\xBE\xD0\xBA\xD0\xB5\xD0\xBD", false},  // Cyrillic
  };
  for (const auto& c : cases) {
    EXPECT_EQ(si::is_activation_token(c.token), c.valid) << c.token;
    // An unacceptable token gives an empty frame instead of an error, so a sender can append the
    // result unconditionally and then simply sends the hand-off alone.
    EXPECT_EQ(si::token_frame(c.token), c.valid ? si::frame_message(1544, c.token) : "") << c.token;
  }
}

// What follows the hand-off frame counts just when it starts with a complete token frame. The
// token here has 21 bytes and its frame 8 + 21 = 29, so the first 12 bytes carry 4 of the 21 and
// give nothing. One stray byte in front shifts the header and gives nothing either, whereas bytes
// after a complete frame are ignored. The token is checked again here, because a sender may write
// a frame without using token_frame().
TEST(ActivationToken, IsTakenOnlyFromAWholeTokenFrameRightAfterTheHandoff) {
  const std::string token = "launcher-token_TIME42";
  struct Case {
    const char* name;
    std::string trailer;
    std::string token;
  } cases[] = {
      {"nothing", "", ""},
      {"a token frame", si::token_frame(token), token},
      {"bytes after it", si::token_frame(token) + "more", token},
      {"cut short", si::token_frame(token).substr(0, 12), ""},
      {"only a header", si::token_frame(token).substr(0, 8), ""},
      {"another identifier", si::frame_message(1545, token), ""},
      {"a second hand-off", si::frame_message(si::kHandoffId, token), ""},
      {"a space", si::frame_message(1544, "a b"), ""},
      {"a control byte", si::frame_message(1544, "a\x01"), ""},
      {"too long", si::frame_message(1544, std::string(513, 't')), ""},
      {"empty", si::frame_message(1544, ""), ""},
      {"after junk", "x" + si::token_frame(token), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(si::activation_token_after(c.trailer), c.token) << c.name;
}

// A reader of the version before the token frame took one frame, decoded it and let go of
// the rest; one of this version takes the token from what follows, when it is there.
TEST(ActivationToken, TravelsWhereAnOlderReaderIgnoresItAndAnOlderSenderSendsNothing) {
  // The reference launch carries no token. Its message is what a sender without tokens produces,
  // and it must remain an exact prefix of the message for the same launch with one.
  const si::Handoff base{{"/usr/bin/q", "a b"}, "/home/u"};
  const std::string older_message = si::frame_message(si::kHandoffId, si::build_payload(base));
  struct Case {
    std::string token_in_launch;
    std::string token_received;
  } cases[] = {{"", ""}, {"tok_TIME7", "tok_TIME7"}, {"forged token", ""}};
  for (const auto& c : cases) {
    si::Handoff launch = base;
    launch.activation_token = c.token_in_launch;
    const std::string message = si::frame_message(si::kHandoffId, si::build_payload(launch)) +
                                si::token_frame(launch.activation_token);
    // The hand-off frame is byte for byte what the older version sends.
    ASSERT_TRUE(message.starts_with(older_message)) << c.token_in_launch;
    // The message grows exactly when the token is acceptable. "forged token" has a space, so it
    // adds no bytes and nothing is received.
    EXPECT_EQ(message.size() == older_message.size(), c.token_received.empty());

    si::FrameReader reader;
    // The reader stops at the end of the first frame and reports how many bytes it took. The rest
    // of the message from there on is the trailer in which the token is looked for.
    const std::size_t taken = reader.feed(message);
    ASSERT_EQ(reader.state(), si::FrameReader::State::Complete);
    auto decoded = si::decode_payload(reader.id(), reader.payload());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->cwd, base.cwd);
    EXPECT_EQ(decoded->args, base.args);
    EXPECT_EQ(si::activation_token_after(std::string_view(message).substr(taken)),
              c.token_received);
  }
}

// The header is eight bytes, the identifier and then the payload length, each with the low byte
// first: 07 06 00 00 is 0x0607 = 1543 and 04 00 00 00 is 4. The state is checked before each byte,
// so the frame may not be complete until the twelfth has been fed.
TEST(FrameReader, CollectsAFrameArrivingByteByByteAndLeavesWhatFollows) {
  std::string frame = si::frame_message(si::kHandoffId, std::string("/w\0q", 4));
  EXPECT_EQ(frame.substr(0, 8), std::string("\x07\x06\0\0\x04\0\0\0", 8));
  si::FrameReader reader;
  for (std::size_t i = 0; i < frame.size(); ++i) {
    EXPECT_EQ(reader.state(), si::FrameReader::State::NeedMore);
    EXPECT_EQ(reader.feed(frame.substr(i, 1)), 1u);
  }
  EXPECT_EQ(reader.state(), si::FrameReader::State::Complete);
  EXPECT_EQ(reader.id(), si::kHandoffId);
  EXPECT_EQ(reader.payload(), std::string("/w\0q", 4));

  // A payload of length zero is complete with its header: 8 bytes are taken and "tail" is left to
  // the caller.
  si::FrameReader empty;
  EXPECT_EQ(empty.feed(si::frame_message(1542, "") + "tail"), 8u);
  EXPECT_EQ(empty.state(), si::FrameReader::State::Complete);
}

// The limit itself is still accepted and one byte more is refused, from the announced length
// alone, before the payload arrives. A reader that waited would let a peer make it collect an
// arbitrary amount. Once refused, the reader takes no more bytes.
TEST(FrameReader, RefusesAPayloadAboveTheLimitFromItsHeader) {
  si::FrameReader at_limit, above;
  std::string header = si::frame_message(si::kHandoffId, "").substr(0, 4);
  // Writes the length low byte first, as the header has it, so that a size can be announced
  // without building a payload that large.
  auto length = [](std::uint32_t n) {
    return std::string{char(n & 0xff), char((n >> 8) & 0xff), char((n >> 16) & 0xff),
                       char(n >> 24)};
  };
  at_limit.feed(header + length(si::kMaxPayloadSize));
  EXPECT_EQ(at_limit.state(), si::FrameReader::State::NeedMore);
  above.feed(header + length(si::kMaxPayloadSize + 1) + "xx");
  EXPECT_EQ(above.state(), si::FrameReader::State::TooLarge);
  EXPECT_EQ(above.feed("more"), 0u);
}

// --- The private folder --------------------------------------------------------------------

TEST(RuntimeFolder, UsesAPrivateSessionFolderElseAPrivateFolderOfItsOwn) {
  // The folder's own name in the shared directory ends with the user id, so users who share that
  // directory do not compete for one name.
  const std::string own = kId + "-" + std::to_string(geteuid());
  struct Case {
    const char* name;
    std::function<shell::RuntimeFolderSources(const TempFolder&)> arrange;
    const char* expected;  // relative to the temporary folder; nullptr: refused
  } cases[] = {
      {"private session folder",
       [](const TempFolder& t) {
         mkdir((t / "run").c_str(), 0700);
         return private_dir(t / "run");
       },
       "run"},
      {"no session folder", [](const TempFolder&) { return shell::RuntimeFolderSources{}; },
       "shared/own"},
      {"session folder open to others",
       [](const TempFolder& t) {
         mkdir((t / "run").c_str(), 0700);
         // The mode given to mkdir is reduced by the umask, so a folder open to others needs a
         // separate chmod.
         chmod((t / "run").c_str(), 0777);
         return private_dir(t / "run");
       },
       "shared/own"},
      {"session folder behind a link",
       [](const TempFolder& t) {
         mkdir((t / "run").c_str(), 0700);
         // The target is a private folder in good order, so it is the link itself that rules the
         // session folder out.
         symlink((t / "run").c_str(), (t / "link").c_str());
         return private_dir(t / "link");
       },
       "shared/own"},
      {"relative session folder", [](const TempFolder&) { return private_dir("run"); },
       "shared/own"},
      {"own folder open to others",
       [&own](const TempFolder& t) {
         mkdir((t / "shared/" + own).c_str(), 0700);
         chmod((t / "shared/" + own).c_str(), 0777);
         return shell::RuntimeFolderSources{};
       },
       nullptr},
      {"own folder is a link to a private folder",
       [&own](const TempFolder& t) {
         mkdir((t / "elsewhere").c_str(), 0700);
         symlink((t / "elsewhere").c_str(), (t / "shared/" + own).c_str());
         return shell::RuntimeFolderSources{};
       },
       nullptr},
      {"own folder is a file",
       [&own](const TempFolder& t) {
         close(open((t / "shared/" + own).c_str(), O_CREAT | O_WRONLY, 0600));
         return shell::RuntimeFolderSources{};
       },
       nullptr},
      // Someone else took the name in the shared folder: the user's own state folder.
      {"own folder is a link, the state folder of the home",
       [&own](const TempFolder& t) {
         mkdir((t / "elsewhere").c_str(), 0700);
         symlink((t / "elsewhere").c_str(), (t / "shared/" + own).c_str());
         return in_home(t / "home");
       },
       "home/.local/state/org.example.probe"},
      {"own folder open to others, $XDG_STATE_HOME",
       [&own](const TempFolder& t) {
         mkdir((t / "shared/" + own).c_str(), 0777);
         chmod((t / "shared/" + own).c_str(), 0777);
         auto sources = in_home(t / "home");
         // With the name in the shared directory unusable, both a home and a state folder are
         // offered, and the state folder wins. The case after this one gives a relative state
         // folder, which is passed over in favour of the home.
         sources.xdg_state_home = t / "state";
         return sources;
       },
       "state/org.example.probe"},
      {"relative $XDG_STATE_HOME",
       [&own](const TempFolder& t) {
         // Nothing exists at "elsewhere" here, so the link dangles. It still occupies the name,
         // which must neither be followed nor created through.
         symlink((t / "elsewhere").c_str(), (t / "shared/" + own).c_str());
         auto sources = in_home(t / "home");
         sources.xdg_state_home = "state";
         return sources;
       },
       "home/.local/state/org.example.probe"},
      {"state folder open to others too",
       [&own](const TempFolder& t) {
         symlink((t / "elsewhere").c_str(), (t / "shared/" + own).c_str());
         mkdir((t / "state").c_str(), 0700);
         // Permission for others to read and enter is already enough for a refusal; the folder
         // does not have to be writable by them.
         mkdir((t / "state/org.example.probe").c_str(), 0755);
         auto sources = in_home(t / "home");
         sources.xdg_state_home = t / "state";
         return sources;
       },
       nullptr},
      {"state folder is a link",
       [&own](const TempFolder& t) {
         symlink((t / "elsewhere").c_str(), (t / "shared/" + own).c_str());
         mkdir((t / "state").c_str(), 0700);
         mkdir((t / "elsewhere").c_str(), 0700);
         symlink((t / "elsewhere").c_str(), (t / "state/org.example.probe").c_str());
         auto sources = in_home(t / "home");
         sources.xdg_state_home = t / "state";
         return sources;
       },
       nullptr},
      {"no home folder",
       [&own](const TempFolder& t) {
         symlink((t / "elsewhere").c_str(), (t / "shared/" + own).c_str());
         return shell::RuntimeFolderSources{};
       },
       nullptr},
  };
  // Each case gets a fresh temporary folder, and the shared directory is set after arrange has
  // run. A case therefore cannot fall back on the machine's real temporary directory, whatever it
  // returns.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder t;
    mkdir((t / "shared").c_str(), 0777);
    shell::RuntimeFolderSources sources = c.arrange(t);
    sources.shared_tmp = t / "shared";
    auto folder = shell::private_runtime_folder(kId, sources);
    if (c.expected == nullptr) {
      ASSERT_FALSE(folder.ok());
      // Both refusals are told.
      EXPECT_NE(folder.error().find(t / "shared/" + own), std::string::npos) << folder.error();
      continue;
    }
    ASSERT_TRUE(folder.ok()) << folder.error();
    // The real name holds the user id, which is known only at run time, so "shared/own" in the
    // table stands for it. Wrapping it in a std::string makes the comparison one of text and not
    // of pointers.
    std::string expected =
        c.expected == std::string("shared/own") ? t / "shared/" + own : t / c.expected;
    EXPECT_EQ(folder->path, expected);
    // lstat looks at the entry itself, so a link to a folder would fail the check that follows.
    // The mode must be exactly 0700, also where the function created the folder.
    struct stat st {};
    ASSERT_EQ(lstat(expected.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
}

TEST(RuntimeFolder, RefusesAFolderOfAnotherUser) {
  TempFolder t;
  const std::string path = t / "theirs";
  mkdir(path.c_str(), 0700);
  // Giving a folder away needs root. The mode 0700 is in order, so the owner is what remains to be
  // refused.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a folder of another user";
  ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  EXPECT_FALSE(shell::open_private_folder(path).ok());
}

// The rule here is looser than for the private folder: 0755 is accepted, since this asks whether
// the session's folder can be used and not whether it may hold the lock.
TEST(RuntimeFolder, TheSessionsFolderIsUsableWhenTheUserOwnsItAndMayWriteIt) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> arrange;
    bool usable;
  } cases[] = {
      {"private folder", [](const std::string& p) { mkdir(p.c_str(), 0700); }, true},
      {"folder open to others", [](const std::string& p) { mkdir(p.c_str(), 0755); }, true},
      {"missing", [](const std::string&) {}, false},
      {"a file", [](const std::string& p) { close(open(p.c_str(), O_CREAT | O_WRONLY, 0600)); },
       false},
      {"another user's folder",
       [](const std::string& p) {
         mkdir(p.c_str(), 0777);
         if (chown(p.c_str(), 65534, 65534) != 0) rmdir(p.c_str());  // not root: as missing
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder t;
    c.arrange(t / "run");
    EXPECT_EQ(shell::usable_session_runtime_folder(t / "run"), c.usable);
  }
}

// Without a home there is no state folder to fall back on, so the mechanism is left out: each call
// reports a first instance with no lock and no listener, and names the reason. The program can
// then still start, at the price of several instances. The second call would be a second launch if
// the first had taken a lock after all.
TEST(SingleInstanceCheck, AnUnsafeFolderMakesEveryLaunchAFirstInstanceWithoutHandoff) {
  TempFolder t;
  mkdir((t / "open").c_str(), 0777);
  chmod((t / "open").c_str(), 0777);
  shell::RuntimeFolderSources sources;
  sources.shared_tmp = t / "open";
  mkdir((t / "open/" + kId + "-" + std::to_string(geteuid())).c_str(), 0777);
  chmod((t / "open/" + kId + "-" + std::to_string(geteuid())).c_str(), 0777);

  auto first = si::check_single_instance(kId, {{"q"}, "/"}, sources);
  auto again = si::check_single_instance(kId, {{"q"}, "/"}, sources);
  for (auto* check : {&first, &again}) {
    EXPECT_FALSE(check->second_launch);
    EXPECT_FALSE(check->lock.valid());
    EXPECT_FALSE(check->listener.valid());
    EXPECT_NE(check->problem.find("open to other users"), std::string::npos) << check->problem;
  }
  // Nothing was put into the unsafe folder.
  EXPECT_TRUE(fs::is_empty(t / "open/" + kId + "-" + std::to_string(geteuid())));
}

// --- The lock and the socket ---------------------------------------------------------------

TEST(SingleInstanceCheck, ASecondLaunchHandsItsFolderAndArgumentsToTheHolderInAnotherProcess) {
  TempFolder t;
  Probe holder(t.path(), {});
  // Waiting for this line settles the order. Without it the check below could take the lock before
  // the probe does and become the first instance itself.
  ASSERT_EQ(holder.read_line(), "first");

  si::Handoff launch{{"/usr/bin/q", "a file.txt", "bad\xFF"}, "/my docs"};
  auto second = si::check_single_instance(kId, launch, private_dir(t.path()));
  EXPECT_TRUE(second.second_launch);
  EXPECT_EQ(second.handoff, si::HandoffOutcome::Delivered);
  EXPECT_FALSE(second.lock.valid());
  EXPECT_FALSE(second.listener.valid());

  // The holder prints a received hand-off as one line of JSON. The ill-formed byte was replaced on
  // the way, which also keeps the text valid for JSON.
  auto received = holder.read_line();
  ASSERT_TRUE(received.has_value());
  auto json = nlohmann::json::parse(*received);
  EXPECT_EQ(json["cwd"], "/my docs");
  EXPECT_EQ(json["args"], nlohmann::json({"/usr/bin/q", "a file.txt", "bad" + kReplacement}));

  // Once the holder ends, its socket is gone and the next launch is the first instance again.
  holder.close_input();
  EXPECT_EQ(holder.wait_exit(), 0);
  struct stat st {};
  EXPECT_NE(lstat((t / (kId + "-siw")).c_str(), &st), 0) << "the socket outlived its holder";
  EXPECT_EQ(errno, ENOENT);
  auto next = si::check_single_instance(kId, launch, private_dir(t.path()));
  EXPECT_FALSE(next.second_launch);
  EXPECT_TRUE(next.lock.valid());
  EXPECT_TRUE(next.listener.valid());
}

// XDG_ACTIVATION_TOKEN is preferred and DESKTOP_STARTUP_ID is used when the first is absent or
// unacceptable. A variable is cleared when its value is the token that was taken, so both go when
// both hold it, while "other" and "not a token" stay. An empty variable stays set and empty, which
// the table tells apart from "-".
TEST(SingleInstanceCheck, ASecondLaunchHandsOverItsTokenAndClearsTheVariablesThatHeldIt) {
  TempFolder t;
  Probe holder(t.path(), {});
  ASSERT_EQ(holder.read_line(), "first");
  struct Case {
    std::vector<std::string> env;
    std::string token;
    std::string xdg_after, startup_id_after;  // "-": unset
  } cases[] = {
      {{"XDG_ACTIVATION_TOKEN=wl-1"}, "wl-1", "-", "-"},
      {{"DESKTOP_STARTUP_ID=x11-1_TIME9"}, "x11-1_TIME9", "-", "-"},
      {{"XDG_ACTIVATION_TOKEN=both", "DESKTOP_STARTUP_ID=both"}, "both", "-", "-"},
      {{"XDG_ACTIVATION_TOKEN=wl-2", "DESKTOP_STARTUP_ID=other"}, "wl-2", "-", "other"},
      {{"XDG_ACTIVATION_TOKEN=not a token", "DESKTOP_STARTUP_ID=x11-2"},
       "x11-2",
       "not a token",
       "-"},
      {{"XDG_ACTIVATION_TOKEN=not a token"}, "", "not a token", "-"},
      {{"XDG_ACTIVATION_TOKEN="}, "", "", "-"},
      {{}, "", "-", "-"},
  };
  for (const auto& c : cases) {
    // The case without variables needs a name of its own, because front() on an empty vector is
    // undefined.
    const std::string name = c.env.empty() ? "no token" : c.env.front();
    Probe second(t.path(), {"x"}, "", c.env);
    // The probe prints its outcome and then what is left in the two variables, one per line. The
    // order of these three reads must match that.
    EXPECT_EQ(second.read_line(), "second delivered") << name;
    EXPECT_EQ(second.read_line(), c.xdg_after) << name;
    EXPECT_EQ(second.read_line(), c.startup_id_after) << name;
    EXPECT_EQ(second.wait_exit(), 0);
    auto received = holder.read_line();
    ASSERT_TRUE(received.has_value()) << name;
    auto json = nlohmann::json::parse(*received);
    EXPECT_EQ(json["args"].back(), "x") << name;
    EXPECT_EQ(json["token"], c.token) << name;
  }
}

TEST(SingleInstanceCheck, ALaunchAfterACrashIsFirstAndReplacesTheStaleSocket) {
  TempFolder t;
  const std::string socket_path = t / (kId + "-siw");
  {
    Probe holder(t.path(), {});
    ASSERT_EQ(holder.read_line(), "first");
    holder.crash();
    // Reaping makes sure the process has ended, and the kernel has closed its descriptors, before
    // the next launch tries the lock.
    holder.wait_exit();
  }
  struct stat st {};
  ASSERT_EQ(lstat(socket_path.c_str(), &st), 0) << "a crash leaves the socket file behind";
  ASSERT_TRUE(S_ISSOCK(st.st_mode));
  // The file of a dead listener refuses connections, so its existence alone says nothing about a
  // running instance.
  EXPECT_FALSE(connect_to(socket_path).valid());

  auto first = si::check_single_instance(kId, {{"q"}, "/"}, private_dir(t.path()));
  ASSERT_FALSE(first.second_launch);
  ASSERT_TRUE(first.listener.valid()) << first.problem;
  // This connection is closed at once, while it still waits in the queue. The receiver made below
  // meets it first and must not take it for a hand-off.
  EXPECT_TRUE(connect_to(socket_path).valid());

  // The stand-in program agrees: it is a second launch now and hands over to this process.
  std::optional<si::Handoff> received;
  si::HandoffReceiver receiver(std::move(first.listener),
                               [&](const si::Handoff& h) { received = h; }, {});
  Probe second(t.path(), {"--flag", "x y"}, t.path());
  // The loop has to run before the probe's output is read: the probe prints its outcome after the
  // answer, and the answer is given from this loop.
  ASSERT_TRUE(run_loop_until([&] { return received.has_value(); }));
  EXPECT_EQ(received->cwd, t.path());
  EXPECT_EQ(received->args,
            (std::vector<std::string>{QUILLMARCH_SINGLE_INSTANCE_PROBE, kId, "--flag", "x y"}));
  EXPECT_EQ(second.read_line(), "second delivered");
  EXPECT_EQ(second.wait_exit(), 0);
}

TEST(SingleInstanceCheck, GivesUpAfterFortyTriesWhenTheHolderHasNoSocket) {
  TempFolder t;
  auto folder = open_folder(t.path());
  // Takes the lock without binding a socket, the state of a holder that has just started. The
  // holder and the launch live in one process here, so the lock has to conflict between two
  // openings and not merely between two processes.
  auto held = shell::take_instance_lock(folder, kId + "-sim");
  ASSERT_EQ(held.outcome, shell::InstanceLock::Outcome::Acquired);

  // Forty tries have 39 pauses between them, 39 × 25 ms = 975 ms, which is the lower bound below.
  // The upper bound is wide so that a busy machine does not fail the test.
  const auto start = Clock::now();
  auto second = si::check_single_instance(kId, {{"q"}, "/"}, private_dir(t.path()));
  const auto took = Clock::now() - start;
  EXPECT_TRUE(second.second_launch);
  EXPECT_EQ(second.handoff, si::HandoffOutcome::NotFound);
  // 40 tries 25 ms apart: about one second, and it does end.
  EXPECT_GE(took, 39 * 25ms);
  EXPECT_LT(took, 15s);
}

// The running instance begins to close while a launch waits on its socket: the launch is
// declined, takes the lock once it is free and runs as the first instance; while the lock
// stays held it ends after its tries, as when nobody listens.
TEST(SingleInstanceCheck, ALaunchDeclinedByAClosingInstanceRunsOnceTheLockIsFree) {
  struct Case {
    const char* name;
    std::optional<std::chrono::milliseconds> lock_held_for;  // nothing: never let go
    std::string launch_says;
  } cases[] = {
      {"the lock goes at once", 0ms, "first"},
      {"the lock goes a while later", 400ms, "first"},
      {"the lock stays held", std::nullopt, "second not-found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder t;
    auto first = si::check_single_instance(kId, {{"q"}, "/"}, private_dir(t.path()));
    ASSERT_FALSE(first.second_launch);
    ASSERT_TRUE(first.listener.valid()) << first.problem;
    Probe launch(t.path(), {"x"});
    pollfd waiting{first.listener.get(), POLLIN, 0};
    // A listening socket becomes readable when a connection waits in its queue. From here on the
    // launch is known to be waiting for an answer.
    ASSERT_EQ(poll(&waiting, 1, 20000), 1) << "the launch never connected";

    si::HandoffReceiver receiver(std::move(first.listener), [](const si::Handoff&) {}, {});
    // The loop never runs in this test, so the connection has not been accepted. stop() itself
    // must take it from the queue and decline it.
    receiver.stop();
    // The socket goes while the lock is still held. A launch that gets the lock next binds its own
    // socket at the same name.
    si::remove_bound_socket(first.socket_file);
    // Asks whether a time is given, not whether it is nonzero: 0 ms lets the lock go at once.
    // Without a time, the lock lives on in `first` until the case ends, so the launch runs out of
    // tries.
    if (c.lock_held_for) {
      std::this_thread::sleep_for(*c.lock_held_for);
      first.lock.reset();
    }
    EXPECT_EQ(launch.read_line(), c.launch_says);
    // Needed when the launch became the first instance, which otherwise runs on until its input
    // closes.
    launch.close_input();
    EXPECT_EQ(launch.wait_exit(), 0);
  }
}

TEST(HandOff, EndsAtTheDeadlineWhenTheReceiverNeverAnswers) {
  TempFolder t;
  auto folder = open_folder(t.path());
  auto listener = si::listen_for_handoffs(folder, "silent");  // never accepted
  ASSERT_TRUE(listener.ok()) << listener.error();
  si::HandoffTiming timing;
  // Connecting succeeds through the listen queue and the nine bytes fit the socket's buffer, so
  // the time is spent waiting for the answer. The limit has to cover that wait too, not just the
  // sending.
  timing.send_timeout = 300ms;
  const auto start = Clock::now();
  EXPECT_EQ(si::hand_off(t / "silent", si::frame_message(si::kHandoffId, "x"), "", timing),
            si::HandoffOutcome::TimedOut);
  EXPECT_GE(Clock::now() - start, 300ms);
  EXPECT_LT(Clock::now() - start, 10s);
}

TEST(HandOff, TakesTheReceiversAnswer) {
  struct Case {
    const char* name;
    std::function<void(shell::UniqueFd)> answer;  // given the connection, the frame read
    si::HandoffOutcome outcome;
  } cases[] = {
      {"taken", [](shell::UniqueFd c) { si::answer_and_close(std::move(c), si::kTakenAnswer); },
       si::HandoffOutcome::Delivered},
      {"declined",
       [](shell::UniqueFd c) { si::answer_and_close(std::move(c), si::kDeclinedAnswer); },
       si::HandoffOutcome::Declined},
      {"closed without an answer, as older receivers do", [](shell::UniqueFd) {},
       si::HandoffOutcome::Delivered},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder t;
    auto folder = open_folder(t.path());
    auto listener = si::listen_for_handoffs(folder, "sock");
    ASSERT_TRUE(listener.ok()) << listener.error();
    const std::string frame = si::frame_message(si::kHandoffId, std::string("/w\0q", 4));
    // The sender blocks until it is answered, so it runs on a thread of its own while this one
    // plays the receiver.
    auto sending = std::async(std::launch::async, [&] {
      return si::hand_off_once(t / "sock", frame, "", Clock::now() + 20s);
    });
    pollfd p{listener->socket.get(), POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 20000), 1);
    shell::UniqueFd connection(accept4(listener->socket.get(), nullptr, nullptr, SOCK_CLOEXEC));
    std::string received(frame.size(), '\0');
    // Takes the whole frame before answering, even if it comes in pieces, so that the connection
    // closes with nothing left unread.
    ASSERT_EQ(recv(connection.get(), received.data(), received.size(), MSG_WAITALL),
              static_cast<ssize_t>(frame.size()));
    // The connection is handed over with its ownership. The case with an empty function therefore
    // closes it when the parameter is destroyed, without an answer.
    c.answer(std::move(connection));
    EXPECT_EQ(sending.get(), c.outcome);
  }
}

TEST(HandoffSocketRemoval, RemovesTheSocketItBoundAndNothingThatTookItsPlace) {
  // What is at the socket's name when the listener goes: only its own socket is removed.
  const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> cases = {
      {"its own socket", [](const std::string&) {}},
      {"gone already", [](const std::string& path) { unlink(path.c_str()); }},
      {"a socket bound there since",
       [](const std::string& path) {
         unlink(path.c_str());
         // Closing a bound socket leaves its file in place. After this function returns there is
         // still a socket at the name, but not the one the listener bound.
         shell::UniqueFd other(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
         ASSERT_EQ(bind(other.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
       }},
      {"a plain file",
       [](const std::string& path) {
         unlink(path.c_str());
         shell::UniqueFd file(open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
       }},
      {"a link to a socket",
       [](const std::string& path) {
         // The listener's own socket lives on under the new name and the link leads to it. A
         // removal that followed links would take the link for its own socket.
         ASSERT_EQ(rename(path.c_str(), (path + "-moved").c_str()), 0);
         ASSERT_EQ(symlink((path + "-moved").c_str(), path.c_str()), 0);
       }},
  };
  for (const auto& [name, change] : cases) {
    SCOPED_TRACE(name);
    TempFolder t;
    auto folder = open_folder(t.path());
    auto listener = si::listen_for_handoffs(folder, "sock");
    ASSERT_TRUE(listener.ok()) << listener.error();
    struct stat before {};
    change(t / "sock");
    const bool was_there = lstat((t / "sock").c_str(), &before) == 0;
    const bool own = name == "its own socket";
    EXPECT_EQ(si::remove_bound_socket(listener->file), own);
    struct stat after {};
    const bool is_there = lstat((t / "sock").c_str(), &after) == 0;
    // The name is empty afterwards in two cases: it was the listener's own socket, or it had gone
    // before. The unchanged inode and mode below show that what remains is the same entry and not
    // a new one.
    EXPECT_EQ(is_there, was_there && !own);
    if (is_there) {
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_mode, before.st_mode);
    }
  }
}

// The owner removes the file when it is destroyed, and a fork duplicates the owner. It must
// therefore tell whether it is still in the process that bound the socket, or a child's clean-up
// would cut off the running parent.
TEST(HandoffSocketRemoval, GoesWithItsOwnerInTheProcessThatBoundItOnly) {
  TempFolder t;
  auto folder = open_folder(t.path());
  auto listener = si::listen_for_handoffs(folder, "sock");
  ASSERT_TRUE(listener.ok()) << listener.error();
  auto removal = std::make_unique<si::SocketFileRemoval>(std::move(listener->file));

  // A child forked without exec that lets its copy go leaves the parent's socket alone.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    removal.reset();
    // Leaves without running exit handlers or flushing buffers copied from the parent, which would
    // repeat the parent's test output.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(std::filesystem::exists(t / "sock"));

  // Moved on, it removes the socket once, when its last owner goes.
  si::SocketFileRemoval moved = std::move(*removal);
  // Destroys the owner that was moved from, which must no longer hold anything to remove.
  removal.reset();
  EXPECT_TRUE(std::filesystem::exists(t / "sock"));
  // Assigning an empty owner makes the old one give up its file, and this is the moment the socket
  // disappears.
  moved = si::SocketFileRemoval();
  EXPECT_FALSE(std::filesystem::exists(t / "sock"));
}

// --- Reading on the main loop --------------------------------------------------------------

class Receiving : public ::testing::Test {
 protected:
  // The socket listens from here on, but nothing is accepted until start(). Connections made in
  // between wait in the kernel's queue.
  void SetUp() override {
    auto listener = si::listen_for_handoffs(folder_, "sock");
    ASSERT_TRUE(listener.ok()) << listener.error();
    listener_ = std::move(listener->socket);
  }
  // Moves the listener into the receiver, so it is called once per test, with the limits that test
  // needs.
  void start(si::HandoffReceiver::Limits limits = {}) {
    receiver_ = std::make_unique<si::HandoffReceiver>(
        std::move(listener_), [this](const si::Handoff& h) { received_.push_back(h); }, limits);
  }
  // Sends from another thread, as another launch would, while this thread runs the loop.
  std::future<si::HandoffOutcome> send_async(std::string frame, std::string token_frame = "") {
    // The thread gets its own copies of the path and the frames. The future of std::async waits
    // for its thread when destroyed, so a test that ends early does not leave a sender running.
    return std::async(std::launch::async, [path = socket_path(), frame = std::move(frame),
                                           token_frame = std::move(token_frame)] {
      return si::hand_off(path, frame, token_frame);
    });
  }
  // Runs the loop until the sender is done, and only then asks for the result. Calling get() first
  // would block this thread, the loop would stand still and the receiver could not answer.
  si::HandoffOutcome finish(std::future<si::HandoffOutcome>& sending) {
    EXPECT_TRUE(run_loop_until([&] { return sending.wait_for(0s) == std::future_status::ready; }));
    return sending.get();
  }
  std::string socket_path() const { return temp_ / "sock"; }

  // The order of the members counts: folder_ is opened from temp_ during construction, and temp_
  // is destroyed last, after the receiver and its descriptors are gone.
  TempFolder temp_;
  shell::RuntimeFolder folder_ = open_folder(temp_.path());
  shell::UniqueFd listener_;
  std::unique_ptr<si::HandoffReceiver> receiver_;
  std::vector<si::Handoff> received_;
};

TEST_F(Receiving, HandsEachMessageOverThenClosesTheConnection) {
  start();
  auto current = send_async(si::frame_message(si::kHandoffId, std::string("/w\0q\0a b", 8)));
  EXPECT_EQ(finish(current), si::HandoffOutcome::Delivered);
  auto older = send_async(si::frame_message(si::kLegacyHandoffId, "/o|q|z"));
  EXPECT_EQ(finish(older), si::HandoffOutcome::Delivered);
  ASSERT_EQ(received_.size(), 2u);
  EXPECT_EQ(received_[0].cwd, "/w");
  EXPECT_EQ(received_[0].args, (std::vector<std::string>{"q", "a b"}));
  EXPECT_EQ(received_[1].cwd, "/o");
  EXPECT_EQ(received_[1].args, (std::vector<std::string>{"q", "z"}));
}

// An older sender sends the hand-off frame alone and waits for the connection to close: the
// receiver must not wait for a token (the read deadline would drop the hand-off).
TEST_F(Receiving, TakesATokenThatFollowsTheHandoffAndWaitsForNone) {
  // The read deadline of 60 s is longer than the 20 s that finish() allows. A receiver that held a
  // hand-off back to wait for a token would fail the first case instead of passing late.
  start({.read_deadline = 60s});
  const std::string payload("/w\0q\0a b", 8);
  // There is no zero byte in this text, so it decodes as one long folder name and no arguments;
  // the comparison below then takes the whole payload, as find() gives npos.
  const std::string big_argument(300000, 'a');  // arrives in many reads
  struct Case {
    const char* name;
    std::string payload;
    std::string token_frame;
    std::string token;
  } cases[] = {
      {"an older sender", payload, "", ""},
      {"a token", payload, si::token_frame("tok-1_TIME5"), "tok-1_TIME5"},
      {"a token after a long hand-off", big_argument, si::token_frame("tok-2"), "tok-2"},
      {"a forged token", payload, si::frame_message(1544, "a\x1b[2Jb"), ""},
      {"a token too long", payload, si::frame_message(1544, std::string(1000, 'x')), ""},
  };
  for (const auto& c : cases) {
    received_.clear();
    auto sending = send_async(si::frame_message(si::kHandoffId, c.payload), c.token_frame);
    EXPECT_EQ(finish(sending), si::HandoffOutcome::Delivered) << c.name;
    ASSERT_EQ(received_.size(), 1u) << c.name;
    EXPECT_EQ(received_[0].cwd, c.payload.substr(0, c.payload.find('\0'))) << c.name;
    EXPECT_EQ(received_[0].activation_token, c.token) << c.name;
  }
}

// The receiver of the version before the token frame: it closes the connection once it has
// the hand-off frame, leaving the token unread; the sender takes that as delivered.
TEST(HandOff, ReachesAnOlderReceiverThatLeavesTheTokenUnread) {
  TempFolder t;
  auto folder = open_folder(t.path());
  auto listener = si::listen_for_handoffs(folder, "older");
  ASSERT_TRUE(listener.ok()) << listener.error();
  const std::string frame = si::frame_message(si::kHandoffId, std::string("/w\0q", 4));
  auto sending = std::async(
      std::launch::async, [&] { return si::hand_off(t / "older", frame, si::token_frame("tok")); });
  pollfd p{listener->socket.get(), POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 20000), 1);
  shell::UniqueFd connection(accept4(listener->socket.get(), nullptr, nullptr, SOCK_CLOEXEC));
  si::FrameReader reader;
  // Reads single bytes so as to stop exactly at the end of the hand-off frame. A larger read could
  // take part of the token along and miss the case under test.
  while (reader.state() == si::FrameReader::State::NeedMore) {
    char byte;
    ASSERT_EQ(recv(connection.get(), &byte, 1, 0), 1);
    reader.feed(std::string_view(&byte, 1));
  }
  EXPECT_EQ(reader.payload(), std::string("/w\0q", 4));
  // On Linux, closing a Unix socket that still holds unread bytes makes the peer's read fail with
  // a connection reset instead of ending plainly. The sender has to count that as delivered too.
  connection.reset();
  EXPECT_EQ(sending.get(), si::HandoffOutcome::Delivered);
}

TEST_F(Receiving, ClosesUnknownAndOversizedMessagesWithoutAHandoff) {
  start();
  // The sender still hears that its message was delivered, since that outcome tells how the
  // connection ended and not whether the content was understood. The empty list at the end shows
  // that no hand-off came of it.
  auto unknown = send_async(si::frame_message(74, "/w"));
  EXPECT_EQ(finish(unknown), si::HandoffOutcome::Delivered);

  auto oversized = connect_to(socket_path());
  std::string header =
      si::frame_message(si::kHandoffId, "").substr(0, 4) + std::string("\x01\x00\x80\x00", 4);
  // The length bytes 01 00 80 00 announce 0x00800001 = 8388609 bytes and three follow. The
  // connection must close because of the header, without waiting for the rest.
  send_all(oversized.get(), header + "abc");
  EXPECT_TRUE(run_loop_until([&] { return peer_closed(oversized.get()); }));
  EXPECT_TRUE(received_.empty());
}

TEST_F(Receiving, ASilentOrHalfSentPeerNeitherBlocksOthersNorStaysOpen) {
  start({.read_deadline = 500ms});
  auto silent = connect_to(socket_path());
  auto half = connect_to(socket_path());
  ASSERT_TRUE(silent.valid() && half.valid());
  std::string frame = si::frame_message(si::kHandoffId, std::string("/w\0q", 4));
  // Six of the frame's twelve bytes: the identifier and half of the length, so the reader does not
  // even know how much to expect.
  send_all(half.get(), frame.substr(0, 6));

  auto sending = send_async(frame);
  // Both idle connections came earlier in the queue, so the receiver has to get past them to serve
  // this one. The deadline then closes them without adding a hand-off.
  EXPECT_EQ(finish(sending), si::HandoffOutcome::Delivered);
  EXPECT_EQ(received_.size(), 1u);

  EXPECT_TRUE(run_loop_until([&] { return peer_closed(silent.get()) && peer_closed(half.get()); }));
  EXPECT_EQ(received_.size(), 1u);
}

TEST_F(Receiving, APeerThatHangsUpHalfwayIsDropped) {
  start();
  {
    auto half = connect_to(socket_path());
    // Nine bytes are the full header and one of the two payload bytes. The block's end then closes
    // the connection, and the "/" that arrived must not be handed over as a folder.
    send_all(half.get(), si::frame_message(si::kHandoffId, "/w").substr(0, 9));
  }
  auto sending = send_async(si::frame_message(si::kHandoffId, "/next"));
  EXPECT_EQ(finish(sending), si::HandoffOutcome::Delivered);
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_EQ(received_[0].cwd, "/next");
}

// The running instance stops taking hand-offs when it begins to close: every connection it
// has not handled, accepted or still waiting, is declined, and new ones are refused.
TEST_F(Receiving, StoppingDeclinesEveryConnectionNotYetHandledAndRefusesNewOnes) {
  start();
  auto silent = connect_to(socket_path());
  auto half = connect_to(socket_path());
  ASSERT_TRUE(silent.valid() && half.valid());
  send_all(half.get(), si::frame_message(si::kHandoffId, "/w").substr(0, 6));
  // Handled after the two were accepted: they are connections of the receiver now.
  auto sending = send_async(si::frame_message(si::kHandoffId, "/first"));
  EXPECT_EQ(finish(sending), si::HandoffOutcome::Delivered);
  auto waiting = connect_to(socket_path());  // not accepted: the loop does not run
  ASSERT_TRUE(waiting.valid());

  // The loop does not run again after this, and answer_on() does not wait. The decline bytes must
  // therefore have been written by the time stop() returns, to accepted and queued connections
  // alike.
  receiver_->stop();
  for (int fd : {silent.get(), half.get(), waiting.get()})
    EXPECT_EQ(answer_on(fd), si::kDeclinedAnswer) << "connection " << fd;
  EXPECT_FALSE(connect_to(socket_path()).valid());
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_EQ(received_[0].cwd, "/first");
  receiver_->stop();  // again: nothing more happens
}

// Other programs of the user hold connections open, silent or half-sent, past the limit: a
// launch still gets through at once, in place of the oldest that has sent nothing, else the
// oldest of all.
TEST(HandoffReceiverLimits, AFullTableGivesWayToALaunch) {
  // Six bytes are short of the eight-byte header, so such a peer has sent something but can never
  // complete its frame.
  const std::string half_frame = si::frame_message(si::kHandoffId, "/w").substr(0, 6);
  struct Case {
    const char* name;
    std::string peers;     // in the order they connect: s silent, h half-sent
    std::string declined;  // d for each the receiver let go, else -
  } cases[] = {
      {"silent ones", "ssssss", "ddd---"},
      {"half-sent ones", "hhhhhh", "ddd---"},
      {"silent ones go before a half-sent one", "hsssss", "-ddd--"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder t;
    auto folder = open_folder(t.path());
    auto listener = si::listen_for_handoffs(folder, "sock");
    ASSERT_TRUE(listener.ok()) << listener.error();
    std::vector<si::Handoff> received;
    // Six peers and the launch make seven connections for four places, so three have to go. With
    // "hsssss" those are the second, third and fourth, because silent ones go before the older
    // half-sent one. The deadline of 60 s cannot free a place within the test's own limit, so a
    // passing case is owed to the replacement.
    si::HandoffReceiver receiver(std::move(listener->socket),
                                 [&](const si::Handoff& h) { received.push_back(h); },
                                 {.read_deadline = 60s, .max_connections = 4});
    std::vector<shell::UniqueFd> peers;
    // The loop does not run yet, so the peers wait in the queue in the order of the string, and
    // that order decides who is oldest.
    for (char kind : c.peers) {
      peers.push_back(connect_to(t / "sock"));
      ASSERT_TRUE(peers.back().valid());
      if (kind == 'h') send_all(peers.back().get(), half_frame);
    }
    auto sending = std::async(std::launch::async, [path = t / "sock"] {
      return si::hand_off(path, si::frame_message(si::kHandoffId, "/launch"), "");
    });
    ASSERT_TRUE(run_loop_until([&] { return sending.wait_for(0s) == std::future_status::ready; }));
    EXPECT_EQ(sending.get(), si::HandoffOutcome::Delivered);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].cwd, "/launch");
    std::string declined;
    // A '-' means no decline byte is waiting. It matches the table for the connections that the
    // receiver keeps.
    for (auto& peer : peers) declined += answer_on(peer.get()) == si::kDeclinedAnswer ? 'd' : '-';
    EXPECT_EQ(declined, c.declined);
  }
}

// --- Many launches at once -----------------------------------------------------------------

TEST(SingleInstanceCheck, OfTwentyLaunchesAtOnceExactlyOneIsFirst) {
  // The launches are started without waiting for one another, so the lock alone decides which is
  // first. Their output stays in the pipes until it is read in turn below.
  TempFolder t;
  std::vector<std::unique_ptr<Probe>> launches;
  for (int i = 0; i < 20; ++i)
    launches.push_back(
        std::make_unique<Probe>(t.path(), std::vector<std::string>{std::to_string(i)}));

  Probe* first = nullptr;
  int delivered = 0, seconds = 0;
  for (auto& launch : launches) {
    auto line = launch->read_line();
    ASSERT_TRUE(line.has_value());
    if (*line == "first") {
      EXPECT_EQ(first, nullptr) << "two first instances";
      first = launch.get();
      // The first instance is not waited for here: it runs until its input closes, and the loop
      // would hang on it.
      continue;
    }
    ++seconds;
    if (*line == "second delivered") ++delivered;
    EXPECT_EQ(launch->wait_exit(), 0);
  }
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(seconds, 19);
  // A launch that came before the first instance's socket existed may have given up; every
  // one that was delivered reached the first instance.
  for (int i = 0; i < delivered; ++i) EXPECT_TRUE(first->read_line().has_value());
  // Closed after the hand-offs have been read, since the first instance ends on this and has to
  // print them before.
  first->close_input();
  EXPECT_EQ(first->wait_exit(), 0);
}

}  // namespace
