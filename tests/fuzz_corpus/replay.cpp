// Feeds every file of each target's corpus folder to the target function, in
// a heap block of exactly the file's size. A target aborts on a wrong result;
// the sanitizer build also catches every stray read or write.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#define KVT_FUZZ_TARGET(name) extern "C" int kvt_fuzz_##name(const std::uint8_t *, std::size_t);
#include "fuzz_targets.inc"
#undef KVT_FUZZ_TARGET

namespace {

struct Target {
  const char *name;
  int (*run)(const std::uint8_t *, std::size_t);
};

const Target targets[] = {
#define KVT_FUZZ_TARGET(name) {#name, kvt_fuzz_##name},
#include "fuzz_targets.inc"
#undef KVT_FUZZ_TARGET
};

std::vector<char> read_whole(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Corpus : public testing::TestWithParam<Target> {};

TEST_P(Corpus, EveryFileRunsClean) {
  std::filesystem::path folder =
      std::filesystem::path(KVT_SOURCE_DIR) / "fuzz" / "corpus" / GetParam().name;
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
  std::vector<std::filesystem::path> files;
  for (const auto &entry : std::filesystem::directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(entry.path());
  ASSERT_FALSE(files.empty()) << "no seeds in " << folder;
  for (const auto &file : files) {
    SCOPED_TRACE(file.filename().string());
    std::vector<char> bytes = read_whole(file);
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), block.get());
    EXPECT_EQ(GetParam().run(block.get(), bytes.size()), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, Corpus, testing::ValuesIn(targets),
                         [](const testing::TestParamInfo<Target> &target) {
                           return std::string(target.param.name);
                         });

} // namespace
