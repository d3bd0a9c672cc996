// The labels' own list of enabled labels is always the labels among the enabled renderers, in the same order,
// whatever is enabled, disabled, deactivated or destroyed in between.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/MeshRenderer.h"
#include "game/camera/NameLabel.h"

namespace {

// Compares the list of enabled labels that NameLabel keeps with one rebuilt here by filtering the
// engine's renderers with a cast. The steps run in order on one set of labels, so each starts from
// the state the earlier ones left. The lists are compared as vectors of pointers, so a label in
// the wrong place fails just as a missing one does.
std::vector<NameLabel*> LabelsAmongRenderers() {
  std::vector<NameLabel*> out;
  for (eng::Renderer* r : eng::Renderer::all())
    if (auto* l = dynamic_cast<NameLabel*>(r)) out.push_back(l);
  return out;
}

TEST(NameLabelList, MatchesTheRenderersInOrderThroughEveryChange) {
  eng::Engine engine;
  std::vector<NameLabel*> labels;
  for (int i = 0; i < 4; ++i) {
    // A mesh renderer goes in before each label, so the filter has other kinds to skip.
    eng::GameObject::Create("other")->AddComponent<eng::MeshRenderer>();
    labels.push_back(eng::GameObject::Create("label")->AddComponent<NameLabel>());
  }
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"the second disabled", [&] { labels[1]->SetEnabled(false); }},
      {"the second enabled again, now last", [&] { labels[1]->SetEnabled(true); }},
      {"the first object deactivated", [&] { labels[0]->gameObject()->SetActive(false); }},
      {"the third destroyed",
       [&] {
         eng::Destroy(labels[2]->gameObject());
         engine.Frame(1.0f / 60);
       }},
      {"the first object active again", [&] { labels[0]->gameObject()->SetActive(true); }},
      {"a new label", [&] { labels.push_back(eng::GameObject::Create("late")->AddComponent<NameLabel>()); }},
  };
  ASSERT_EQ(NameLabel::enabledLabels(), LabelsAmongRenderers());
  ASSERT_EQ(NameLabel::enabledLabels().size(), 4u);
  for (const auto& [what, step] : steps) {
    SCOPED_TRACE(what);
    // Copied, since a reference could follow the step's change and the last check would compare
    // the list with itself.
    const std::vector<NameLabel*> before = NameLabel::enabledLabels();
    step();
    EXPECT_EQ(NameLabel::enabledLabels(), LabelsAmongRenderers());
    EXPECT_NE(NameLabel::enabledLabels(), before) << "the step changes nothing, so it tests nothing";
  }
}

}  // namespace
