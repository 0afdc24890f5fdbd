// Native time of one report piece of the largest size: writing it into a staging folder, and
// the whole native side of a call (argument decoding, then the write).

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "export/export_commands.hpp"
#include "export/exports.hpp"
#include "export/report_export.hpp"
#include "export/write_piece.hpp"
#include "shell/commands.hpp"

namespace {

using namespace quillmarch::export_;

constexpr const char* kId = "0123456789ab";

std::vector<std::uint8_t> full_piece() {
  std::vector<std::uint8_t> bytes(MAX_PIECE_BYTES);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
  return bytes;
}

// A temporary home with a desktop; one export open for the whole run.
struct Bench {
  Bench() {
    char pattern[] = "/tmp/qlm-bench-XXXXXX";
    root = mkdtemp(pattern);
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    if (!begin_report_export(exports, kId, "Bench").ok()) abort();
  }
  ~Bench() { std::filesystem::remove_all(root); }

  // A fresh file for every 64 pieces, so the file stays at most 16 MiB.
  std::string next_file(bool& first) {
    first = count % 64 == 0;
    return "f" + std::to_string(count++ / 64) + ".bin";
  }

  std::string root;
  Exports exports;
  std::size_t count = 0;
};

void WriteFullPiece(benchmark::State& state) {
  Bench bench;
  const auto piece = full_piece();
  for (auto _ : state) {
    bool first = false;
    auto file = bench.next_file(first);
    if (!write_report_piece(bench.exports, kId, file, piece, first).ok()) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * MAX_PIECE_BYTES));
}
BENCHMARK(WriteFullPiece)->Unit(benchmark::kMillisecond)->UseRealTime();

void DecodeAndWriteFullPiece(benchmark::State& state) {
  Bench bench;
  const auto piece = full_piece();
  std::string numbers;
  for (auto b : piece) numbers += std::to_string(b) + ",";
  numbers.pop_back();
  std::vector<shell::ArgDecl> decls;
  for (const auto& command : commands())
    if (command.name == "write_report_piece") decls = command.args;
  for (auto _ : state) {
    state.PauseTiming();  // the page's side: the call's JSON text
    bool first = false;
    auto file = bench.next_file(first);
    std::string json = std::string("{\"id\":\"") + kId + "\",\"file\":\"" + file + "\",\"first\":" +
                       (first ? "true" : "false") + ",\"bytes\":[" + numbers + "]}";
    state.ResumeTiming();
    auto args = shell::decode_args("write_report_piece", decls, json);
    if (!args.ok() || !write_report_piece(bench.exports, kId, args->string("file"), args->bytes("bytes"),
                                          args->boolean("first")).ok())
      state.SkipWithError("call failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * MAX_PIECE_BYTES));
}
BENCHMARK(DecodeAndWriteFullPiece)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
