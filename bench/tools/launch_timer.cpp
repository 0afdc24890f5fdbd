// Launch timing for the benchmarks.
//
//   launch_timer stamp FILE -- PROGRAM [ARGS...]
//       writes the wall-clock time (CLOCK_REALTIME, nanoseconds) into FILE, then becomes
//       PROGRAM: the page it loads can compare its own clock with the moment of exec.
//   launch_timer runs COUNT -- PROGRAM [ARGS...]
//       starts PROGRAM COUNT times, one after the other, and prints for each run the time
//       from just before the spawn to its exit, in microseconds, and the exit status.

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

namespace {

long long clock_ns(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

int usage() {
  std::fprintf(stderr,
               "usage: launch_timer stamp FILE -- PROGRAM [ARGS...]\n"
               "       launch_timer runs COUNT -- PROGRAM [ARGS...]\n");
  return 2;
}

int stamp(const char* file, char** argv) {
  FILE* out = std::fopen(file, "w");
  if (out == nullptr) {
    std::perror(file);
    return 1;
  }
  std::fprintf(out, "%lld\n", clock_ns(CLOCK_REALTIME));
  if (std::fclose(out) != 0) {
    std::perror(file);
    return 1;
  }
  execv(argv[0], argv);
  std::perror(argv[0]);
  return 127;
}

int runs(int count, char** argv) {
  for (int i = 0; i < count; ++i) {
    const long long start = clock_ns(CLOCK_MONOTONIC);
    pid_t pid = 0;
    if (int error = posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ); error != 0) {
      std::fprintf(stderr, "%s: %s\n", argv[0], std::strerror(error));
      return 1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    const long long took = clock_ns(CLOCK_MONOTONIC) - start;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("%lld %d\n", took / 1000, code);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || std::strcmp(argv[3], "--") != 0) return usage();
  const std::string mode = argv[1];
  if (mode == "stamp") return stamp(argv[2], argv + 4);
  if (mode == "runs") {
    const int count = std::atoi(argv[2]);
    if (count <= 0) return usage();
    return runs(count, argv + 4);
  }
  return usage();
}
