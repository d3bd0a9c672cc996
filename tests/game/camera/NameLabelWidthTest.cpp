// A name label's width follows its text and sizes: after any change it equals the width of a fresh label showing
// the same, however often it was asked before.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Font.h"
#include "engine/render/TextMesh.h"
#include "game/camera/NameLabel.h"

namespace {

NameLabel* Label(const std::string& text) {
  auto* l = eng::GameObject::Create("label")->AddComponent<NameLabel>();
  l->overrideText = text;
  return l;
}

TEST(NameLabelWidth, FollowsEveryChangeOfTextAndSize) {
  eng::Engine engine;
  if (!eng::Font::Default()->valid()) GTEST_SKIP() << "no default font";
  const std::pair<const char*, std::function<void(NameLabel&)>> cases[] = {
      {"another name", [](NameLabel& l) { l.overrideText = "Waffle#12"; }},
      {"another number", [](NameLabel& l) { l.overrideText = "Bo#9999"; }},
      {"no number", [](NameLabel& l) { l.overrideText = "Bo"; }},
      {"a larger font", [](NameLabel& l) { l.fontSize = 64; }},
      {"a smaller number part", [](NameLabel& l) { l.tagScale = 0.5f; }},
  };
  for (const auto& [what, change] : cases) {
    SCOPED_TRACE(what);
    NameLabel* label = Label("Bo#12");
    const float before = label->WorldWidth();
    ASSERT_GT(before, 0);
    change(*label);
    NameLabel* fresh = Label("");
    change(*fresh);
    fresh->fontSize = label->fontSize, fresh->tagScale = label->tagScale, fresh->overrideText = label->overrideText;
    EXPECT_EQ(label->WorldWidth(), fresh->WorldWidth());
    EXPECT_NE(label->WorldWidth(), before) << "the case does not change the width, so it tests nothing";
  }
}

// The text usually comes from the character's own name text, edited in place; the width follows it there too, and
// an override set and cleared again gives the source's width back.
TEST(NameLabelWidth, FollowsTheSourceTextEditedInPlace) {
  eng::Engine engine;
  if (!eng::Font::Default()->valid()) GTEST_SKIP() << "no default font";
  eng::GameObject* g = eng::GameObject::Create("character");
  auto* text = g->AddComponent<eng::TextMesh>();
  text->text = "Bo#12";
  auto* label = g->AddComponent<NameLabel>();
  label->Bind(text, nullptr);
  const float bo = label->WorldWidth();
  EXPECT_EQ(bo, Label("Bo#12")->WorldWidth());
  const char* names[] = {"Waffle#12", "Waffle#1234", "Waffle", ""};
  for (const char* name : names) {
    text->text = name;
    EXPECT_EQ(label->WorldWidth(), Label(name)->WorldWidth()) << name;
    EXPECT_EQ(label->DisplayedText(), name);
  }
  text->text = "Bo#12";
  label->overrideText = "Someone Else#7";
  EXPECT_EQ(label->WorldWidth(), Label("Someone Else#7")->WorldWidth());
  label->overrideText.clear();
  EXPECT_EQ(label->WorldWidth(), bo);
  EXPECT_EQ(label->DisplayedText(), "Bo#12");
}

}  // namespace
