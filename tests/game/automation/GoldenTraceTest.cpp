// The golden trace: autoplayed matches of a few fixed seeds, run by the built program exactly as the CI smoke run
// does, must write the trace whose hash tests/golden_traces.txt holds. The run-to-run comparison catches a
// nondeterministic match; this catches play that drifts between commits. A change that means to alter play
// rewrites the file with PLUMBO_UPDATE_GOLDEN=1 and says why in its commit.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../core/CoreTestSupport.h"
#include "tests/game/automation/ProgramPath.h"

namespace {

const std::string kGoldenFile = std::string(PLUMBO_SOURCE_DIR) + "/tests/golden_traces.txt";

struct GoldenRun {
  uint64_t seed = 0;
  int matches = 0;
  std::string hash;  // 16 hex digits
};

/// The file's comment lines (kept when it is rewritten) and its runs, one "seed matches hash" a line.
struct GoldenFile {
  std::vector<std::string> comments;
  std::vector<GoldenRun> runs;
};

GoldenFile ReadGolden(const std::string& path) {
  GoldenFile g;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') {
      g.comments.push_back(line);
      continue;
    }
    std::istringstream words(line);
    GoldenRun r;
    words >> r.seed >> r.matches >> r.hash;
    g.runs.push_back(r);
  }
  return g;
}

void WriteGolden(const std::string& path, const GoldenFile& g) {
  std::ofstream out(path, std::ios::trunc);
  for (const std::string& c : g.comments) out << c << "\n";
  for (const GoldenRun& r : g.runs) out << r.seed << " " << r.matches << " " << r.hash << "\n";
}

/// FNV-1a, 64 bits, as 16 hex digits.
std::string HashOf(const std::string& bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

size_t Count(const std::string& text, const std::string& word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++n;
  return n;
}

/// Runs the program headless and autoplayed; returns its exit code, the trace in `trace`.
int RunAutoplay(const GoldenRun& r, const core_test::TempDir& dir, std::string& trace) {
  const std::string tracePath = dir.File("t.jsonl");
  const std::string cmd = "'" + kProgram + "' --headless --quiet --autoplay --matches " + std::to_string(r.matches) +
                          " --seed " + std::to_string(r.seed) + " --trace '" + tracePath + "' --data-dir '" +
                          dir.File("data") + "' </dev/null >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  trace = ReadAll(tracePath);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(GoldenTrace, FixedSeedsPlayTheStoredMatches) {
  ASSERT_TRUE(std::filesystem::exists(kProgram)) << kProgram << " is not built";
  GoldenFile golden = ReadGolden(kGoldenFile);
  ASSERT_GE(golden.runs.size(), 2u) << kGoldenFile << " lists no runs";
  const char* update = std::getenv("PLUMBO_UPDATE_GOLDEN");
  const bool rewrite = update && std::string(update) == "1";
  bool changed = false;
  for (GoldenRun& r : golden.runs) {
    SCOPED_TRACE("seed " + std::to_string(r.seed) + ", " + std::to_string(r.matches) + " matches");
    ASSERT_GT(r.matches, 0);
    core_test::TempDir dir;
    std::string trace;
    ASSERT_EQ(RunAutoplay(r, dir, trace), 0);
    ASSERT_EQ(Count(trace, "\"event\":\"match_end\""), static_cast<size_t>(r.matches)) << "the matches did not end";
    const std::string hash = HashOf(trace);
    if (rewrite) {
      changed |= hash != r.hash;
      r.hash = hash;
      continue;
    }
    EXPECT_EQ(hash, r.hash) << "the trace of seed " << r.seed << " differs from the stored one. If play was meant "
                            << "to change, rewrite " << kGoldenFile << " with\n  PLUMBO_UPDATE_GOLDEN=1 "
                            << "ctest --test-dir build -R GoldenTrace\nand say in the commit why play changed.";
  }
  if (rewrite) {
    WriteGolden(kGoldenFile, golden);
    std::printf("%s %s\n", changed ? "rewrote" : "kept", kGoldenFile.c_str());
  }
}

TEST(GoldenTrace, TheHashSeesEveryByte) {
  // A drift of one character anywhere in a trace changes its hash; equal traces hash equally.
  const std::string trace = "{\"t\":0.016667,\"frame\":1,\"event\":\"scene\"}\n";
  EXPECT_EQ(HashOf(trace), HashOf(std::string(trace)));
  EXPECT_EQ(HashOf(""), "cbf29ce484222325");
  for (size_t i = 0; i < trace.size(); ++i) {
    std::string drifted = trace;
    drifted[i] ^= 1;
    EXPECT_NE(HashOf(drifted), HashOf(trace)) << "byte " << i;
  }
  EXPECT_NE(HashOf(trace + "\n"), HashOf(trace));
}

}  // namespace
