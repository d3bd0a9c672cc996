/*
 * Keeps procedural clips in a map by name and raises a version at each registration, so that a
 * user who caches looked-up clips, as the animator does, knows when to look again.
 */
#include "engine/anim/AnimClipLibrary.h"

#include <cmath>

#include "engine/core/Log.h"

namespace eng {

const std::shared_ptr<AnimClipLibrary>& AnimClipLibrary::Global() {
  static const std::shared_ptr<AnimClipLibrary> lib = std::make_shared<AnimClipLibrary>();
  return lib;
}

void AnimClipLibrary::Register(const std::string& name, float length, AnimClipFn fn, bool loop) {
  // Negated so that NaN, which fails every comparison, is caught as well; isfinite catches
  // infinity.
  if (!(length > 0) || !std::isfinite(length)) {
    log::Warn("Animation clip '{}': length {} is not positive; using 1 s", name, length);
    length = 1.0f;
  }
  if (!fn) log::Warn("Animation clip '{}' has no function; it poses nothing", name);
  clips_[name] = AnimClip{name, length, loop, std::move(fn)};
  ++version_;
}

uint64_t AnimClipLibrary::NextUid() {
  static uint64_t next = 0;
  // Counts from 1, so a stored uid of 0 matches no library.
  return ++next;
}

const AnimClip* AnimClipLibrary::Find(const std::string& name) const {
  auto it = clips_.find(name);
  return it == clips_.end() ? nullptr : &it->second;
}

std::vector<std::string> AnimClipLibrary::names() const {
  std::vector<std::string> out;
  for (auto& [n, c] : clips_) out.push_back(n);
  return out;
}

}  // namespace eng
