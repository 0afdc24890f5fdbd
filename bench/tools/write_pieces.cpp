// The yardstick of report export: write(2) of the same bytes in pieces of the same size into
// one file on the same file system, timed from open to close.
//
//   write_pieces FILE TOTAL_BYTES PIECE_BYTES
// The content follows the same rule as the page's: byte i of piece k is (i * 131 + (k mod 8) * 7)
// mod 256 (eight distinct pieces keep the page's memory small). Prints the seconds taken.

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double now_s() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: write_pieces FILE TOTAL_BYTES PIECE_BYTES\n");
    return 2;
  }
  const std::size_t total = std::strtoull(argv[2], nullptr, 10);
  const std::size_t piece = std::strtoull(argv[3], nullptr, 10);
  if (piece == 0 || total % piece != 0) {
    std::fprintf(stderr, "write_pieces: the total must be a whole number of pieces\n");
    return 2;
  }
  // Made beforehand, as the page's pieces are made before the timed loop.
  std::vector<std::vector<std::uint8_t>> pieces(total / piece, std::vector<std::uint8_t>(piece));
  for (std::size_t k = 0; k < pieces.size(); ++k)
    for (std::size_t i = 0; i < piece; ++i)
      pieces[k][i] = static_cast<std::uint8_t>(i * 131 + (k % 8) * 7);

  const double start = now_s();
  const int fd = open(argv[1], O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  for (const auto& bytes : pieces) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) {
        std::perror("write");
        return 1;
      }
      done += static_cast<std::size_t>(n);
    }
  }
  if (close(fd) != 0) {
    std::perror("close");
    return 1;
  }
  std::printf("%.6f\n", now_s() - start);
  return 0;
}
