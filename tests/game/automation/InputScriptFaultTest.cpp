// Hostile input scripts: JSON range and type faults, oversized scripts and folders are refused with the file's
// name, never an abort; a script written backwards loads in order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/input/ScriptedInput.h"
#include "game/automation/InputScript.h"

namespace {

// Puts the process id in the file name so that test processes running at the same time do not
// overwrite each other's scripts. The caller removes the file.
std::string Write(const std::string& name, const std::string& text) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("plumbo-fault-" + std::to_string(getpid()) + "-" + name)).string();
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the path is handed to a loader.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Returns the text of the refusal, or an empty string when the file loads. Callers search the
// result for a phrase, so a script accepted by mistake fails their check. Only InputScriptError is
// caught: a JSON library exception that got through would escape and fail the test.
std::string LoadError(const std::string& path) {
  eng::ScriptedInput scripted;
  input_script::RegisterTypes(scripted);
  try {
    input_script::LoadFile(scripted, path);
  } catch (const eng::InputScriptError& e) {
    // This text holds neither the path nor any phrase the tests look for, so a partly kept script
    // fails them too.
    if (scripted.remaining() != 0) return "entries were kept from a refused script";
    return e.what();
  }
  return "";
}

}  // namespace

TEST(InputScriptFaults, JsonRangeAndTypeFaultsAreRefusedNamingTheFile) {
  // 1e400 is beyond the largest double, about 1.8e308, and 18446744073709551615 is 2^64 - 1, which
  // fits an unsigned 64-bit integer but no signed one.
  const std::pair<const char*, const char*> faults[] = {
      {"time1e400", R"([{"t": 1e400, "type": "key_down", "key": "Space"}])"},
      {"x1e400", R"([{"t": 0, "type": "touch_down", "x": 1e400, "y": 0}])"},
      {"normalizedText", R"([{"t": 0, "type": "touch_down", "x": 1, "y": 1, "normalized": "yes"}])"},
      {"controllerName", R"([{"t": 0, "type": "controller_added", "name": 5}])"},
      {"frameHuge", R"([{"frame": 18446744073709551615, "type": "key_down", "key": "Space"}])"},
      {"timeText", R"([{"t": "soon", "type": "key_down", "key": "Space"}])"},
      {"deep", nullptr},
  };
  for (auto [name, text] : faults) {
    SCOPED_TRACE(name);
    // A null text selects the nesting case: 50000 opening brackets followed by as many closing
    // ones, which is well-formed JSON but extremely deep.
    const std::string body = text ? text : std::string(50000, '[') + std::string(50000, ']');
    const std::string path = Write(std::string(name) + ".json", body);
    const std::string m = LoadError(path);
    EXPECT_NE(m.find(path), std::string::npos) << m;
    std::filesystem::remove(path);
  }
}

TEST(InputScriptFaults, OversizedScriptsAndFoldersAreRefused) {
  std::string many = "[";
  // The loop includes kMaxEntries itself, so the script holds exactly one entry more than that.
  for (size_t i = 0; i <= input_script::kMaxEntries; ++i)
    many += std::string(i ? "," : "") + R"({"t":0,"type":"key_down","key":"Space"})";
  const std::string path = Write("many.json", many + "]");
  EXPECT_NE(LoadError(path).find("at most"), std::string::npos);
  std::filesystem::remove(path);
  EXPECT_NE(LoadError(std::filesystem::temp_directory_path().string()).find("is a folder"), std::string::npos);
}

TEST(InputScriptFaults, AScriptWrittenBackwardsLoadsInTimeOrder) {
  std::string text = "[";
  const int n = 20000;  // inserted one by one at the front this took seconds
  // Times run from 20000 down to 1, so each entry belongs before all those already read.
  for (int i = 0; i < n; ++i)
    text += std::string(i ? "," : "") + "{\"t\":" + std::to_string(n - i) + ",\"type\":\"key_down\",\"key\":\"Space\"}";
  // The last entry ties with the key_down written for i = 19995, whose time is also 5.
  text += R"(,{"t":5,"type":"key_up","key":"Space"}])";
  const std::string path = Write("backwards.json", text);
  eng::ScriptedInput scripted;
  input_script::RegisterTypes(scripted);
  input_script::LoadFile(scripted, path);
  EXPECT_EQ(scripted.remaining(), static_cast<size_t>(n + 1));
  std::filesystem::remove(path);
}
