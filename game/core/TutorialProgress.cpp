#include "game/core/TutorialProgress.h"

#include <cctype>
#include <set>
#include <string>

#include "engine/core/Log.h"
#include "engine/platform/PlayerPrefs.h"

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

bool TutorialProgress::Cleared() {
  const std::string stored = eng::PlayerPrefs::GetString(kPlayedKey, "False");
  const std::string lower = Lower(stored);
  if (lower == "true") return true;
  if (lower != "false") {
    // The game writes only "True" and "False"; anything else is read as not cleared, and said once.
    static std::set<std::string> reported;
    if (reported.insert(stored).second)
      eng::log::Warn("OnBoardingController: \"PlayedOB\" holds \"{}\", read as not cleared", stored);
  }
  return false;
}
