/*
 * Keeps a mixer's groups and their decibel volumes, and turns them into the linear gain that
 * scales a source. A group holds no volume itself: it names a parameter, SetFloat writes that
 * parameter in the mixer's map, and Gain reads it back through GroupDb and DbToLinear, then goes
 * on to the parents. The mixer owns its groups while they point back weakly, so a group can
 * outlive its mixer and then gives 0.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace eng {

float AudioMixerGroup::Gain() const {
  auto m = mixer_.lock();
  if (!m) return 0;
  // Gains multiply up the chain: a group at -20 dB under Master at -6 dB gives 0.1 * 0.501, about
  // 0.05.
  float g = AudioMixer::DbToLinear(m->GroupDb(*this));
  return parent_ ? g * parent_->Gain() : g;
}

std::shared_ptr<AudioMixer> AudioMixer::Create(const std::string& name) {
  auto m = std::make_shared<AudioMixer>();
  m->name_ = name;
  auto master = std::make_shared<AudioMixerGroup>();
  master->name_ = "Master";
  master->volumeParameter_ = "Master";
  master->mixer_ = m;
  // Master has to be the first group, since master() returns the front of the list.
  m->groups_.push_back(master);
  m->params_["Master"] = 0;
  return m;
}

std::shared_ptr<AudioMixer> AudioMixer::CreateDefault(const std::string& name) {
  auto m = Create(name);
  m->AddGroup("Music", nullptr, "Music");
  m->AddGroup("Effects", nullptr, "Effects");
  return m;
}

std::shared_ptr<AudioMixerGroup> AudioMixer::AddGroup(const std::string& name,
                                                      const std::shared_ptr<AudioMixerGroup>& parent,
                                                      const std::string& parameter) {
  if (auto existing = FindGroup(name)) {
    log::Warn("AudioMixer '{}': group '{}' exists already", name_, name);
    return existing;
  }
  auto g = std::make_shared<AudioMixerGroup>();
  g->name_ = name;
  g->volumeParameter_ = parameter;
  g->parent_ = parent ? parent : master();
  g->mixer_ = weak_from_this();
  groups_.push_back(g);
  // emplace keeps a value that is already there, so a group that shares a parameter takes on its
  // current volume.
  if (!parameter.empty()) params_.emplace(parameter, 0.0f);
  return g;
}

std::shared_ptr<AudioMixerGroup> AudioMixer::FindGroup(const std::string& name) const {
  for (const auto& g : groups_)
    if (g->name_ == name) return g;
  return nullptr;
}

bool AudioMixer::SetFloat(const std::string& parameter, float db) {
  auto it = params_.find(parameter);
  if (it == params_.end()) {
    log::Warn("AudioMixer '{}': no exposed parameter '{}'", name_, parameter);
    return false;
  }
  // NaN would pass through the clamp unchanged. Positive infinity ends up silent too, not at the
  // maximum.
  if (!std::isfinite(db)) {
    log::Warn("AudioMixer '{}': '{}' set to a non-finite value; using {} dB", name_, parameter, kSilentDb);
    db = kSilentDb;
  }
  it->second = std::clamp(db, kSilentDb, kMaxDb);
  return true;
}

bool AudioMixer::GetFloat(const std::string& parameter, float& db) const {
  auto it = params_.find(parameter);
  if (it == params_.end()) return false;
  db = it->second;
  return true;
}

std::optional<float> AudioMixer::GetFloat(const std::string& parameter) const {
  float v;
  if (!GetFloat(parameter, v)) return std::nullopt;
  return v;
}

float AudioMixer::GroupDb(const AudioMixerGroup& g) const {
  if (g.volumeParameter_.empty()) return 0;
  auto it = params_.find(g.volumeParameter_);
  return it == params_.end() ? 0.0f : it->second;
}

float AudioMixer::DbToLinear(float db) {
  // The comparison is negated so that NaN gives 0 as well.
  if (!(db > kSilentDb)) return 0;
  return std::pow(10.0f, db / 20.0f);
}

float AudioMixer::LinearToDb(float gain) {
  if (!(gain > 0)) return kSilentDb;
  return std::max(kSilentDb, 20.0f * std::log10(gain));
}

}  // namespace eng
