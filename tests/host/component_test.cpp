// Components found by name among those their owner holds: after each one
// added, renamed or destroyed, names compared exactly, the first of a name
// in the owner's order; and the index of names that finds them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gui/core/controls.h"
#include "gui/core/name_index.h"

namespace {

// Any component can own others; one that can also free them when asked.
class TOwner : public gui::TLabel {
 public:
  using TComponent::DestroyComponents;
};

gui::TComponent& Add(gui::TComponent& owner, const std::string& name) {
  auto& added = owner.InsertComponent(std::make_unique<gui::TLabel>());
  added.SetName(name);
  return added;
}

std::string Name(int i) { return "Label" + std::to_string(i); }

TEST(ComponentByName, FindsEachComponentByItsExactNameAtEverySize) {
  // Sizes past each growth of the index, each name looked up as soon as it
  // is added (as the loader does) and all of them again at the end.
  for (const int count : {1, 3, 4, 5, 17, 300}) {
    SCOPED_TRACE(count);
    TOwner owner;
    std::vector<gui::TComponent*> added;
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(owner.FindComponent(Name(i)), nullptr);
      added.push_back(&Add(owner, Name(i)));
      EXPECT_EQ(owner.FindComponent(Name(i)), added.back());
    }
    for (int i = 0; i < count; ++i) EXPECT_EQ(owner.FindComponent(Name(i)), added[i]) << Name(i);
    for (const char* other : {"label0", "LABEL0", "Label", "Label0 ", "", "Label-1"}) {
      EXPECT_EQ(owner.FindComponent(other), nullptr) << other;
    }
  }
}

TEST(ComponentByName, OfSeveralOfOneNameFindsTheFirstInTheOwnersOrder) {
  TOwner owner;
  gui::TComponent& first = Add(owner, "Twin");
  Add(owner, "Other");
  gui::TComponent& second = Add(owner, "Twin");
  gui::TComponent& unnamed = owner.InsertComponent(std::make_unique<gui::TLabel>());
  owner.InsertComponent(std::make_unique<gui::TLabel>());
  EXPECT_EQ(owner.FindComponent("Twin"), &first);
  EXPECT_EQ(owner.FindComponent(""), &unnamed);
  first.SetName("Single");
  EXPECT_EQ(owner.FindComponent("Twin"), &second);
  // Back to the name: first in the owner's order again, whatever the order of renaming.
  first.SetName("Twin");
  EXPECT_EQ(owner.FindComponent("Twin"), &first);
}

TEST(ComponentByName, ARenamedComponentIsFoundByItsNewNameOnly) {
  for (const int count : {3, 40}) {
    SCOPED_TRACE(count);
    TOwner owner;
    std::vector<gui::TComponent*> added;
    for (int i = 0; i < count; ++i) added.push_back(&Add(owner, Name(i)));
    ASSERT_EQ(owner.FindComponent(Name(1)), added[1]);
    added[1]->SetName("Renamed");
    EXPECT_EQ(owner.FindComponent(Name(1)), nullptr);
    EXPECT_EQ(owner.FindComponent("Renamed"), added[1]);
    // Renamed again before any lookup, and one added after it.
    added[1]->SetName("Again");
    gui::TComponent& late = Add(owner, "Renamed");
    EXPECT_EQ(owner.FindComponent("Again"), added[1]);
    EXPECT_EQ(owner.FindComponent("Renamed"), &late);
    for (int i = 0; i < count; ++i) {
      if (i != 1) {
        EXPECT_EQ(owner.FindComponent(Name(i)), added[i]) << Name(i);
      }
    }
  }
}

// Notes, as it is freed, which of its owner's components its owner still finds.
class TWitness : public gui::TLabel {
 public:
  explicit TWitness(std::vector<std::string>& seen) : seen_(seen) {}
  ~TWitness() override {
    std::string found;
    for (const char* name : {"A", "B", "C"}) {
      if (Owner()->FindComponent(name) != nullptr) found += name;
    }
    seen_.push_back(Name() + " sees " + (found.empty() ? "none" : found));
  }

 private:
  std::vector<std::string>& seen_;
};

TEST(ComponentByName, AComponentFreedIsNoLongerFoundAndNewOnesTakeItsPlace) {
  std::vector<std::string> seen;
  TOwner owner;
  for (const char* name : {"A", "B", "C"}) owner.InsertComponent(std::make_unique<TWitness>(seen)).SetName(name);
  ASSERT_NE(owner.FindComponent("C"), nullptr);
  owner.DestroyComponents();
  // Last created first; each one gone from the owner before it is freed.
  EXPECT_EQ(seen, (std::vector<std::string>{"C sees AB", "B sees A", "A sees none"}));
  EXPECT_EQ(owner.FindComponent("A"), nullptr);
  // As many again, named before they are added (as the loader does), of
  // another class so as not to take the blocks just freed, under the same
  // names: found, not the ones freed.
  auto add_button = [&owner](const char* name) -> gui::TComponent& {
    auto button = std::make_unique<gui::TButton>();
    button->SetName(name);
    return owner.InsertComponent(std::move(button));
  };
  gui::TComponent& a = add_button("A");
  add_button("X");
  gui::TComponent& c = add_button("C");
  EXPECT_EQ(owner.FindComponent("A"), &a);
  EXPECT_EQ(owner.FindComponent("B"), nullptr);
  EXPECT_EQ(owner.FindComponent("C"), &c);
}

TEST(NameIndex, GivesTheFirstPlaceOfANameUntilCleared) {
  gui::NameIndex index;
  EXPECT_EQ(index.Find("a"), 0u);
  const std::vector<std::string> names = {"a", "b", "a", "", "B", "b", "c", ""};
  for (const std::string& name : names) index.Add(name);
  struct Case {
    const char* name;
    std::size_t place;
  };
  const Case cases[] = {{"a", 0}, {"b", 1}, {"", 3}, {"B", 4}, {"c", 6}, {"A", 8}, {"bb", 8}};
  for (const Case& c : cases) EXPECT_EQ(index.Find(c.name), c.place) << "'" << c.name << "'";
  // Many more, past several growths: places kept, the first of a name still first.
  std::vector<std::string> more;
  for (int i = 0; i < 1000; ++i) more.push_back(std::to_string(i % 500));
  for (const std::string& name : more) index.Add(name);
  EXPECT_EQ(index.Count(), names.size() + more.size());
  for (int i = 0; i < 500; ++i) EXPECT_EQ(index.Find(more[i]), names.size() + i) << more[i];
  EXPECT_EQ(index.Find("a"), 0u);
  index.Clear();
  EXPECT_EQ(index.Count(), 0u);
  EXPECT_EQ(index.Find("a"), 0u);
  index.Add("b");
  EXPECT_EQ(index.Find("b"), 0u);
  EXPECT_EQ(index.Find("a"), 1u);
}

TEST(NameIndex, AgreesWithAScanWhereverTheNamesFallInTheTable) {
  // Lists of a few names, many times over, in orders of every kind: some
  // fall at the table's end and wrap to its start before it grows. After
  // each name added, every name is where a scan of the list finds it first.
  std::uint32_t seed = 1;
  for (int list = 0; list < 300; ++list) {
    gui::NameIndex index;
    std::vector<std::string> names;
    names.reserve(40);  // the index views the names: they stay where they are
    for (int i = 0; i < 40; ++i) {
      seed = seed * 1664525U + 1013904223U;
      names.push_back(std::string("n").append(std::to_string((seed >> 16) % (2 + list % 12))));
      index.Add(names.back());
      for (const std::string& name : names) {
        const auto first = static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
        ASSERT_EQ(index.Find(name), first) << "list " << list << ", " << names.size() << " names: " << name;
      }
    }
  }
}

}  // namespace
