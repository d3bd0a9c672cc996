#pragma once
/// Procedural animation clips registered by name, for controllers to refer to.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimPose.h"

namespace eng {

struct AnimClip {
  std::string name;
  float length = 1.0f;  // seconds of one pass
  bool loop = true;     // the default for states that play it
  AnimClipFn fn;
};

class AnimClipLibrary {
 public:
  /// The library controllers use unless given another.
  static const std::shared_ptr<AnimClipLibrary>& Global();

  /// Adds or replaces a clip; a length of 0 or less is logged and set to one second.
  void Register(const std::string& name, float length, AnimClipFn fn, bool loop = true);
  const AnimClip* Find(const std::string& name) const;
  bool Has(const std::string& name) const { return Find(name) != nullptr; }
  std::vector<std::string> names() const;
  /// Tells apart every library this process makes, and each state of one: a (uid, version) pair names one set
  /// of clips, so what was found in it stays valid while both are the same.
  uint64_t uid() const { return uid_; }
  uint64_t version() const { return version_; }

 private:
  std::map<std::string, AnimClip> clips_;
  uint64_t uid_ = NextUid();
  uint64_t version_ = 0;
  static uint64_t NextUid();
};

}  // namespace eng
