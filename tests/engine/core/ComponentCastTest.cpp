// The remembered component cast gives dynamic_cast's answer for every pair of target and component type, in any
// order of asking: another type never gets the answer (nor the offset) remembered for the one before.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/ComponentCast.h"

namespace eng {
namespace {

struct Clickable {
  virtual ~Clickable() = default;
  int clicks = 0;
};
struct Hoverable {
  virtual ~Hoverable() = default;
  double hovered = 0;
};
struct Plain : Component {};
struct Widget : Component {
  int size = 1;
};
struct Button : Widget, Clickable {};
// The interfaces first: the component part does not start the object, so every cast moves the pointer.
struct Slider : Hoverable, Clickable, Widget {};
struct FancySlider : Slider {
  char extra[24] = {};
};

template <class T>
void ExpectSameAsDynamicCast(const std::vector<std::unique_ptr<Component>>& all, const char* target) {
  for (size_t i = 0; i < all.size(); ++i) {
    Component* c = all[i].get();
    SCOPED_TRACE(testing::Message() << target << " from component " << i);
    EXPECT_EQ(ComponentCast<T>(c), dynamic_cast<T*>(c));
    const Component* cc = c;
    EXPECT_EQ(ComponentCast<T>(cc), dynamic_cast<const T*>(cc));
  }
}

TEST(ComponentCast, AnswersAsDynamicCastForEveryTypeInAnyOrder) {
  std::vector<std::unique_ptr<Component>> all;
  // Each type more than once and in changing order, so both the last-type shortcut and the table are used.
  for (int round = 0; round < 3; ++round) {
    all.push_back(std::make_unique<Slider>());
    all.push_back(std::make_unique<Plain>());
    all.push_back(std::make_unique<Button>());
    all.push_back(std::make_unique<Button>());
    all.push_back(std::make_unique<FancySlider>());
    all.push_back(std::make_unique<Widget>());
  }
  for (int pass = 0; pass < 2; ++pass) {
    ExpectSameAsDynamicCast<Widget>(all, "Widget");
    ExpectSameAsDynamicCast<Clickable>(all, "Clickable");
    ExpectSameAsDynamicCast<Hoverable>(all, "Hoverable");
    ExpectSameAsDynamicCast<Button>(all, "Button");
    ExpectSameAsDynamicCast<Slider>(all, "Slider");
    ExpectSameAsDynamicCast<FancySlider>(all, "FancySlider");
    ExpectSameAsDynamicCast<Plain>(all, "Plain");
    ExpectSameAsDynamicCast<Component>(all, "Component");
  }
  // The moved pointers really are the parts: writing through them reaches the object.
  auto* s = static_cast<Slider*>(all[0].get());
  ComponentCast<Clickable>(all[0].get())->clicks = 7;
  ComponentCast<Hoverable>(all[0].get())->hovered = 2.5;
  EXPECT_EQ(s->clicks, 7);
  EXPECT_EQ(s->hovered, 2.5);
  EXPECT_NE(static_cast<void*>(ComponentCast<Clickable>(all[0].get())), static_cast<void*>(all[0].get()));
  EXPECT_EQ(ComponentCast<Widget>(static_cast<Component*>(nullptr)), nullptr);
}

/// Many types asked about in turn: half are widgets, half are not, and every other one puts an interface before its
/// component part (another offset).
template <int N>
struct Numbered : std::conditional_t<N % 2 == 0, Widget, Plain> {};
template <int N>
struct NumberedWithInterface : Clickable, Numbered<N> {};

template <int... N>
void AddNumbered(std::vector<std::unique_ptr<Component>>& all, std::integer_sequence<int, N...>) {
  (all.push_back(std::make_unique<Numbered<N>>()), ...);
  (all.push_back(std::make_unique<NumberedWithInterface<N>>()), ...);
}

TEST(ComponentCast, ManyTypesAskedInTurnKeepTheirOwnAnswers) {
  std::vector<std::unique_ptr<Component>> all;
  AddNumbered(all, std::make_integer_sequence<int, 24>{});
  // Back and forth through 48 types, in two orders, for targets that some of them are and some are not.
  for (int pass = 0; pass < 2; ++pass) {
    ExpectSameAsDynamicCast<Widget>(all, "Widget");
    ExpectSameAsDynamicCast<Clickable>(all, "Clickable");
    ExpectSameAsDynamicCast<Plain>(all, "Plain");
    std::reverse(all.begin(), all.end());
  }
  for (size_t i = 0; i < all.size(); i += 2) {
    // Interleaved with a neighbour that has another answer: the remembered last type never answers for another.
    for (size_t j : {i, i + 1, i, i + 1}) {
      SCOPED_TRACE(testing::Message() << "component " << j);
      EXPECT_EQ(ComponentCast<Clickable>(all[j].get()), dynamic_cast<Clickable*>(all[j].get()));
      EXPECT_EQ(ComponentCast<Widget>(all[j].get()), dynamic_cast<Widget*>(all[j].get()));
    }
  }
}

}  // namespace
}  // namespace eng
