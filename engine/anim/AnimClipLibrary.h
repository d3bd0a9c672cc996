#pragma once
/// Procedural animation clips registered by name, for controllers to refer to.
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

 private:
  std::map<std::string, AnimClip> clips_;
};

}  // namespace eng
