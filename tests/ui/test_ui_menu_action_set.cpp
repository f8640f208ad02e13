// The menu actions on a test clock: key repeat, double click, the player that acted, the thumb
// axes and names outside the table.
#include "ui/kt_ui_menu_action_set.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/debug/kt_input_actions.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {
// Players' actions as an input system would leave them for one frame.
class Players final : public KtInputActionSource {
public:
  float getActionValue(int32_t, const KtInternedName&) override { return 0; }
  bool hasPlayer(uint32_t id) override { return actions.count(id) != 0; }
  bool readAction(uint32_t id, const KtInternedName& action, KtInputActionReading& out) override {
    auto player = actions.find(id);
    if (player == actions.end()) return false;
    auto found = player->second.find(action.c_str());
    if (found == player->second.end()) return false;
    out = found->second;
    return true;
  }
  // Every menu action present and idle for the player.
  void add(uint32_t id) {
    for (const char* name : KtUIMenuActionSet::kActionNames) actions[id][name] = {};
  }
  // One frame of a button: pressed on the first, held, released after.
  void hold(uint32_t id, const char* name, bool down) {
    KtInputActionReading& r = actions[id][name];
    r.pressed = down && !r.down;
    r.released = !down && r.down;
    r.down = down;
    r.value = down ? 1.0f : 0.0f;
  }
  std::map<uint32_t, std::map<std::string, KtInputActionReading>> actions;
};

class MenuActions : public ::testing::Test {
protected:
  MenuActions() {
    players.add(0);
    EXPECT_EQ(set.inputIds().append(0), 0);
  }
  const KtUIMenuAction& action(const char* name) { return set.findAction(KtInternedName::intern(name)); }
  Players players;
  KtUIMenuActionSet set{&KtMemorySystem::getDefault(), &players};
};
} // namespace

TEST_F(MenuActions, HoldingRepeatsAfterAPauseThenFasterAfterASecondAndAHalf) {
  // Frames of 0.01 s: a timer run down in float steps may need one frame more than the exact
  // sum, so each interval is its length or one frame longer.
  std::vector<int> repeats;
  for (int frame = 0; frame <= 250; ++frame) {
    players.hold(0, "Menu Down", true);
    set.update(frame == 0 ? 0.0f : 0.01f);
    const KtUIMenuAction& down = action("Menu Down");
    if (frame == 0) {
      EXPECT_EQ(down.flags, KtUIMenuAction::kPressed | KtUIMenuAction::kHeld);
    }
    if (down.flags & KtUIMenuAction::kRepeat) repeats.push_back(frame);
  }
  ASSERT_GE(repeats.size(), 10u);
  EXPECT_TRUE(repeats[0] == 40 || repeats[0] == 41) << repeats[0];
  int slow = 0;
  for (size_t i = 1; i < repeats.size(); ++i) {
    const int interval = repeats[i] - repeats[i - 1];
    const bool beforeFast = repeats[i - 1] < 150;  // held less than 1.5 s at the repeat before
    slow += beforeFast ? 1 : 0;
    if (beforeFast) {
      EXPECT_TRUE(interval == 20 || interval == 21) << "at frame " << repeats[i];
    } else {
      EXPECT_TRUE(interval == 5 || interval == 6) << "at frame " << repeats[i];
    }
  }
  EXPECT_EQ(slow, 6) << "0.4 s, then 0.6 to 1.6 s every 0.2 s";
  EXPECT_TRUE(action("Menu Down").isTriggered() || action("Menu Down").flags & KtUIMenuAction::kHeld);
  EXPECT_EQ(action("Menu Down").heldFrames, 250u);
}

TEST_F(MenuActions, ASecondReleaseWithinAQuarterSecondIsADoubleClick) {
  const struct {
    int framesApart;  // of 0.05 s
    bool doubleClick;
  } cases[] = {{4, true}, {6, false}};
  for (const auto& c : cases) {
    KtUIMenuActionSet fresh(&KtMemorySystem::getDefault(), &players);
    ASSERT_EQ(fresh.inputIds().append(0), 0);
    players.hold(0, "Menu Select", true);
    fresh.update(0.05f);
    players.hold(0, "Menu Select", false);
    fresh.update(0.05f);
    const auto select = KtInternedName::intern("Menu Select");
    EXPECT_FALSE(fresh.findAction(select).flags & KtUIMenuAction::kDoubleClick) << "the first release";
    for (int f = 1; f < c.framesApart; ++f) {
      players.hold(0, "Menu Select", true);  // pressed again in between, then held
      fresh.update(0.05f);
    }
    players.hold(0, "Menu Select", false);
    fresh.update(0.05f);
    EXPECT_EQ((fresh.findAction(select).flags & KtUIMenuAction::kDoubleClick) != 0, c.doubleClick)
        << c.framesApart << " frames apart";
  }
}

TEST_F(MenuActions, ThePlayerThatActedBecomesTheOnlyOneHeard) {
  players.add(1);
  ASSERT_EQ(set.inputIds().append(1), 0);
  EXPECT_EQ(set.getActiveInputId(), -1);
  players.hold(1, "Menu Select", true);
  set.update(0.05f);
  EXPECT_EQ(set.getActiveInputId(), 1);
  EXPECT_EQ(action("Menu Select").inputBits, 2u);
  players.hold(1, "Menu Select", true);  // held on, no new press
  players.hold(0, "Menu Back", true);
  set.update(0.05f);
  EXPECT_EQ(action("Menu Back").flags, 0u) << "player 0 is not polled in the frame after";
  EXPECT_EQ(set.getActiveInputId(), -1) << "the one polled neither pressed nor released";
  set.update(0.05f);  // player 0's press is still this frame's reading
  EXPECT_EQ(set.getActiveInputId(), 0) << "every listed player is heard again";
  EXPECT_EQ(action("Menu Back").inputBits, 1u);
}

TEST_F(MenuActions, ThumbAxesAddUpOverPlayersClampedToOne) {
  players.add(1);
  ASSERT_EQ(set.inputIds().append(1), 0);
  players.actions[0]["Menu Thumb Tweak Right"].value = 0.75f;
  players.actions[1]["Menu Thumb Tweak Right"].value = 0.5f;
  players.actions[1]["Menu Thumb Tweak Down"].value = 0.25f;
  set.update(0.05f);
  EXPECT_FLOAT_EQ(set.getThumbAxes()[0], 1.0f);
  EXPECT_FLOAT_EQ(set.getThumbAxes()[1], -0.25f);
  KtUIMenuActionSet::s_scrollListActive = true;  // a scroll-only list takes the thumb this frame
  set.update(0.05f);
  EXPECT_FLOAT_EQ(set.getThumbAxes()[0], 0.0f);
  EXPECT_FALSE(KtUIMenuActionSet::s_scrollListActive);
}

TEST_F(MenuActions, NamesOutsideTheTableAndIndicesPastItGiveNoAction) {
  players.hold(0, "Menu Up", true);
  set.update(0.05f);
  ASSERT_TRUE(action("Menu Up").flags & KtUIMenuAction::kPressed);
  const KtUIMenuAction& misspelt = action("Menu Upp");
  EXPECT_FALSE(misspelt.name.isValid());
  EXPECT_EQ(misspelt.flags, 0u) << "a misspelt listener must not fire on Menu Up";
  EXPECT_FALSE(set.getAction(16).name.isValid());
  EXPECT_EQ(set.getAction(15).name, KtInternedName::intern("Left Cursor Button"));
  EXPECT_STREQ(set.getAction(3).name.c_str(), "Menu Down");
}
