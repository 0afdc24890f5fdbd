// A stand-in launch for tests of the single instance: runs the same check as the program.
//   single_instance_probe IDENTIFIER [ARGS...]
// A second launch prints "second <outcome>", then the values of XDG_ACTIVATION_TOKEN and
// DESKTOP_STARTUP_ID it is left with ("-" for unset), and ends. A first instance prints "first"
// (then a tab and the problem, when it runs without lock or socket), then one line of JSON per
// hand-off it takes, until its standard input closes.

#include <glib-unix.h>
#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "gtk/handoff_receiver.hpp"
#include "posix/single_instance_check.hpp"

namespace si = shell::single_instance;

namespace {

const char* outcome_name(si::HandoffOutcome outcome) {
  switch (outcome) {
    case si::HandoffOutcome::Delivered: return "delivered";
    case si::HandoffOutcome::Declined: return "declined";
    case si::HandoffOutcome::NotFound: return "not-found";
    case si::HandoffOutcome::TimedOut: return "timed-out";
    case si::HandoffOutcome::Failed: return "failed";
  }
  return "?";
}

gboolean on_stdin(gint fd, GIOCondition, gpointer loop) {
  char buffer[256];
  if (read(fd, buffer, sizeof buffer) > 0) return G_SOURCE_CONTINUE;
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s IDENTIFIER [ARGS...]\n", argv[0]);
    return 2;
  }
  auto check = si::check_single_instance(argv[1], si::current_launch(),
                                         shell::runtime_folder_sources_from_environment());
  if (check.second_launch) {
    std::printf("second %s\n", outcome_name(check.handoff));
    for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
      const char* value = std::getenv(name);
      std::printf("%s\n", value != nullptr ? value : "-");
    }
    return 0;
  }
  // As the program does: a normal end removes the socket, a crash leaves it.
  si::SocketFileRemoval socket_file(std::move(check.socket_file));
  std::printf(check.problem.empty() ? "first\n" : "first\t%s\n", check.problem.c_str());
  std::fflush(stdout);

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  std::unique_ptr<si::HandoffReceiver> receiver;
  if (check.listener) {
    receiver = std::make_unique<si::HandoffReceiver>(
        std::move(check.listener),
        [](const si::Handoff& handoff) {
          nlohmann::json line = {
              {"cwd", handoff.cwd}, {"args", handoff.args}, {"token", handoff.activation_token}};
          std::printf("%s\n", line.dump().c_str());
          std::fflush(stdout);
        },
        si::HandoffReceiver::Limits{});
  }
  g_unix_fd_add(STDIN_FILENO, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_stdin,
                loop);
  g_main_loop_run(loop);
  receiver.reset();
  g_main_loop_unref(loop);
  return 0;
}
