// Native time of one report piece of the largest size: writing it into a staging folder, and
// the whole native side of a call (argument decoding, then the write), with the bytes as the
// bridge carries them (as they are, after the JSON text in a request body) and as a JSON
// array of numbers; beside them, a memcpy of the same bytes as the yardstick.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/call_message.hpp"
#include "core/command_invocation.hpp"
#include "export/export_commands.hpp"
#include "export/exports.hpp"
#include "export/report_export.hpp"
#include "export/write_piece.hpp"
#include "shell/core/commands.hpp"

namespace {

using namespace quillmarch::export_;

constexpr const char* kId = "0123456789ab";

std::vector<std::uint8_t> full_piece() {
  std::vector<std::uint8_t> bytes(kMaxPieceBytes);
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
    std::string name = "f";
    name.append(std::to_string(count++ / 64)).append(".bin");
    return name;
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
    if (!write_report_piece(bench.exports, kId, file, piece, first).ok())
      state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMaxPieceBytes));
}
BENCHMARK(WriteFullPiece)->Unit(benchmark::kMillisecond)->UseRealTime();

const shell::CommandDef& piece_command() {
  static const std::vector<shell::CommandDef> all = commands();
  for (const auto& command : all)
    if (command.name == "write_report_piece") return command;
  abort();
}

// The call as the bridge delivers it: a request body of a short header (the secret, the
// command, the JSON text of the arguments) and the bytes as they are after it.
void DecodeAndWriteFullPiece(benchmark::State& state) {
  Bench bench;
  const auto piece = full_piece();
  const std::string secret(64, 's');
  const shell::CommandDef& def = piece_command();
  for (auto _ : state) {
    state.PauseTiming();  // the page's side: the call as it arrives
    bool first = false;
    const std::string file = bench.next_file(first);
    const nlohmann::json args_json = {
        {"id", kId}, {"file", file}, {"bytes", nlohmann::json::array()}, {"first", first}};
    std::string body =
        nlohmann::json::array({secret, def.name, args_json.dump(), "bytes", piece.size()}).dump();
    body += '\0';
    body.append(piece.begin(), piece.end());
    state.ResumeTiming();
    auto message = shell::decode_call_request(body, secret);
    if (!message.ok()) {
      state.SkipWithError(message.error().c_str());
      break;
    }
    shell::Invocation call;
    call.command = message->command;
    call.args_json = std::move(message->args_json);
    call.attached_bytes = std::move(message->attached_bytes);
    auto args = shell::decode_call_args(def, call);
    if (!args.ok()) {
      state.SkipWithError(args.error().c_str());
      break;
    }
    auto written = write_report_piece(bench.exports, kId, args->string("file"),
                                      args->bytes("bytes"), args->boolean("first"));
    if (!written.ok()) {
      state.SkipWithError(written.error().c_str());
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMaxPieceBytes));
}
BENCHMARK(DecodeAndWriteFullPiece)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same call with the bytes as a JSON array of numbers inside the text.
void DecodeAndWriteFullPieceAsJson(benchmark::State& state) {
  Bench bench;
  const auto piece = full_piece();
  std::string numbers;
  for (auto b : piece) numbers += std::to_string(b) + ",";
  numbers.pop_back();
  const std::vector<shell::ArgDecl>& decls = piece_command().args;
  for (auto _ : state) {
    state.PauseTiming();  // the page's side: the call's JSON text
    bool first = false;
    auto file = bench.next_file(first);
    std::string json = "{\"id\":\"";
    json.append(kId).append("\",\"file\":\"").append(file).append("\",\"first\":");
    json.append(first ? "true" : "false").append(",\"bytes\":[").append(numbers).append("]}");
    state.ResumeTiming();
    auto args = shell::decode_args("write_report_piece", decls, json);
    if (!args.ok() || !write_report_piece(bench.exports, kId, args->string("file"),
                                          args->bytes("bytes"), args->boolean("first"))
                           .ok())
      state.SkipWithError("call failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMaxPieceBytes));
}
BENCHMARK(DecodeAndWriteFullPieceAsJson)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick: copying the piece's bytes once.
void MemcpyFullPiece(benchmark::State& state) {
  const auto piece = full_piece();
  std::vector<std::uint8_t> copy(piece.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), piece.data(), piece.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMaxPieceBytes));
}
BENCHMARK(MemcpyFullPiece)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
