// The in-memory engine and the CRC-32 variants, each beside its floor.
#include "bench/data.h"
#include "engine/crc32_fold.h"
#include "engine/patch_engine.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

// Registers timed runs that set the patch engine and the checksum routines against plain loops
// doing a minimum of the same work. For a shape, creation, application and both floors draw on one
// cached pair, so their figures describe the same bytes. Each fetches it before its timed loop,
// which keeps generation out of the measurement. The checksum runs make their own random data
// instead.
const size_t pair_size = 64u << 20;

// The two inputs and the patch the engine made from them, read-only once built.
struct Pair {
  bench::Bytes a, b, patch;
};

// Pairs are made on first use and kept: a run filtered to one shape makes one.
const Pair &pair_of(const std::string &shape) {
  // A map keeps its elements in place as later shapes are added, so references already handed out
  // stay valid.
  static std::map<std::string, Pair> pairs;
  auto found = pairs.find(shape);
  if (found != pairs.end()) return found->second;
  Pair &p = pairs[shape];
  // "grown" makes b 68 MiB and "shrunk" 60 MiB. A larger pair_size must stay a multiple of eight,
  // and b must still fit the uint32 sizes passed to the engine.
  bench::make_pair(shape, pair_size, p.a, p.b);
  // mkstemp writes the chosen name over the X's, so this has to be a writable array.
  char path[] = "/tmp/kvt-bench-XXXXXX";
  int fd = mkstemp(path);
  if (fd >= 0) {
    PatchEngine engine;
    engine.create(path, p.a.data(), uint32(p.a.size()), p.b.data(), uint32(p.b.size()));
    FILE *f = fdopen(fd, "rb");
    uint8 block[1 << 16];
    size_t got;
    while (f && (got = fread(block, 1, sizeof block, f)) > 0)
      p.patch.insert(p.patch.end(), block, block + got);
    // fclose also closes fd, which the stream took over.
    if (f) fclose(f);
    remove(path);
  }
  return p;
}

void crc_variant(benchmark::State &state, Crc32Fold fold) {
  bench::Bytes data = bench::random_bytes(size_t(state.range(0)), 5);
  for (auto _ : state) benchmark::DoNotOptimize(fold(0xFFFFFFFFu, data.data(), data.size()));
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void create(benchmark::State &state, std::string shape) {
  const Pair &p = pair_of(shape);
  PatchEngine engine;
  for (auto _ : state) {
    // Writing to /dev/null keeps the cost of a disk out of the timing.
    engine.create("/dev/null", p.a.data(), uint32(p.a.size()), p.b.data(), uint32(p.b.size()));
  }
  // The rate counts the larger file, 68 MiB for "grown"; the floor counts the same way, so the two
  // rates compare directly.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::max(p.a.size(), p.b.size())));
}

// The least create must do: scan both files word by word and CRC-32 both.
void create_floor(benchmark::State &state, std::string shape) {
  const Pair &p = pair_of(shape);
  size_t common = std::min(p.a.size(), p.b.size());
  for (auto _ : state) {
    uint64 any = 0;
    for (size_t i = 0; i + 8 <= common; i += 8) {
      uint64 x, y;
      std::memcpy(&x, p.a.data() + i, 8);
      std::memcpy(&y, p.b.data() + i, 8);
      any += (x ^ y) != 0;
    }
    // Using the count of differing words stops the compiler from dropping the scan.
    benchmark::DoNotOptimize(any);
    benchmark::DoNotOptimize(crc32_fold(0xFFFFFFFFu, p.a.data(), p.a.size()));
    benchmark::DoNotOptimize(crc32_fold(0xFFFFFFFFu, p.b.data(), p.b.size()));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::max(p.a.size(), p.b.size())));
}

void apply(benchmark::State &state, std::string shape) {
  const Pair &p = pair_of(shape);
  PatchEngine engine;
  for (auto _ : state) {
    uint8 *out = nullptr;
    uint32 out_size = 0;
    PatchResult r = engine.apply(p.patch.data(), uint32(p.patch.size()), p.a.data(),
                                 uint32(p.a.size()), &out, &out_size);
    if (r != PatchResult::ok) state.SkipWithError("patch did not apply");
    // The output is a new[] array owned by the caller, so each round frees its own and the
    // allocation is part of the time.
    delete[] out;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.a.size()));
}

// The least apply must do: copy the input into a new buffer, CRC-32 both.
void apply_floor(benchmark::State &state, std::string shape) {
  const Pair &p = pair_of(shape);
  for (auto _ : state) {
    std::unique_ptr<uint8[]> out(new uint8[p.b.size()]);
    size_t common = std::min(p.a.size(), p.b.size());
    std::memcpy(out.get(), p.a.data(), common);
    // new[] leaves the buffer unset: "grown" copies 64 MiB and zeroes the last 4 MiB, while
    // "shrunk" copies 60 MiB and zeroes nothing.
    std::memset(out.get() + common, 0, p.b.size() - common);
    benchmark::DoNotOptimize(crc32_fold(0xFFFFFFFFu, p.a.data(), p.a.size()));
    benchmark::DoNotOptimize(crc32_fold(0xFFFFFFFFu, out.get(), p.b.size()));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.a.size()));
}

} // namespace

int main(int argc, char **argv) {
  size_t count;
  const Crc32Variant *variants = crc32_variants(&count);
  for (size_t i = 0; i < count; ++i) {
    benchmark::RegisterBenchmark((std::string("crc32/") + variants[i].name).c_str(), crc_variant,
                                 variants[i].fold)
        ->Arg(4 << 10)
        ->Arg(1 << 20)
        ->Arg(64 << 20);
  }
  benchmark::RegisterBenchmark("crc32/dispatched", crc_variant, crc32_fold)
      ->Arg(4 << 10)
      ->Arg(1 << 20)
      ->Arg(64 << 20);
  for (const char *shape : bench::shapes) {
    std::string s = shape;
    // The shape is passed as a string of its own because s ends with this turn of the loop, before
    // any benchmark runs.
    benchmark::RegisterBenchmark(("create/" + s).c_str(), create, s)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("create_floor/" + s).c_str(), create_floor, s)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("apply/" + s).c_str(), apply, s)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("apply_floor/" + s).c_str(), apply_floor, s)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
