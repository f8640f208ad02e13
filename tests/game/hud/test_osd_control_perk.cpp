// The perk markers over a race seen from a fixed camera: instant effects one after another,
// repeats that wobble, the countdown of timed effects, the four nearest markers, the viewed
// racer's own marker, the kart effects told of arrivals; and the equipped perks' icons.
#include "kart_test_access.h"
#include "osd_race_test_world.h"

#include "framework/gamevalues/game_value.h"
#include "framework/kart_icon_vfx_trigger.h"
#include "hud/controls/osd_control_perk.h"
#include "hud/osd_race_state.h"
#include "hud/osd_viewport_layout.h"
#include "kart/kart.h"
#include "progression/perks/perk_codes.h"
#include "progression/perks/perk_instants.h"
#include "progression/perks/perk_nodes.h"
#include "world/camera/kt_viewport_manager_module.h"

#include <gtest/gtest.h>

namespace {

struct OsdPerkMarker {
  explicit OsdPerkMarker(OsdControlPerkBase& base, int i) {
    char name[32];
    std::snprintf(name, sizeof(name), "perk_effect_0%d", i + 1);
    base.registerChild(KtHash::djb2(name), &node);
    parts = bindTestParts(node, {"anim", "icon", "timer_green", "timer_yellow", "timer_red", "timer_grey"});
  }
  OsdControlPerkNode node{nullptr};
  UiTestParts parts;
};

// Drives the perk markers through the page with a fixed layout instead of a moving camera. Tests
// place karts by distance, post instant effects or set a perk icon on a racer, run frames and read
// the marker nodes. Glow messages for the karts come back through a bus subscription and gather in
// icons as text, in order of arrival.
class OsdPerkTest : public OsdRaceTestWorld {
protected:
  void SetUp() override {
    const char* const values[][2] = {
        {"start_frame", "0"},       {"end_frame", "30"},         {"animSpeedIn", "1.0"},     {"animSpeedOut", "1.0"},
        {"scaleTimeIn", "0.25"},    {"scaleTimeOut", "0.25"},    {"offsetY", "1.0"},         {"scale", "0.75"},
        {"coneRadiusMax", "3.0"},   {"coneRadiusMin", "2.0"},    {"nearDepthMax", "0.5"},    {"nearDepthMin", "1.0"},
        {"farDepthMin", "60.0"},    {"farDepthMax", "100.0"},    {"scaleNearLimit", "1.0"},  {"scaleFarLimit", "1.0"},
        {"instantDisplayTime", "1.0"}, {"instantEffectCooldown", "0.5"}, {"instantScaleWobbleTime", "0.3"},
        {"instantScaleWobbleMultiplier", "1.0"}, {"timerEndFrame", "60"}, {"timerScale", "0.5"}};
    // Set before the base SetUp, so whatever that builds can already read them. Times are chosen
    // to be whole frames: growing or shrinking takes 0.25 s, 15 frames, and an instant stays for 1
    // s, 60 frames.
    for (const auto& v : values) setValue((std::string("osd.perkeffect.") + v[0]).c_str(), v[1]);
    // A flat curve makes the wobble scale the same at every moment, so a test can compare it
    // exactly.
    setTyped("osd.perkeffect.instantScaleWobbleGraph", GameValueCode::kCurve, "0.6,0.6,0.6,0.6");
    OsdRaceTestWorld::SetUp();
    spawnRace(5);
    bind("perk", perks);
    for (int i = 0; i < OsdControlPerkBase::kMarkers; ++i) markers.push_back(std::make_unique<OsdPerkMarker>(perks, i));
    // a camera at the origin looking down -z, the karts straight ahead of it
    viewport.rect[2] = viewport.rect[3] = 1.0f;
    viewport.lens.apertureWidth = 2.0f, viewport.lens.focalLength = 1.0f;
    viewport.lens.nearClip = 0.5f, viewport.lens.farClip = 500.0f;
    layout.updateFrom(&viewport);
    // An invalid layout would make every later marker check meaningless, so setup stops here.
    ASSERT_TRUE(layout.valid);
    // Kart i stands 20 + i metres out: no two are equally near, and they stay short of the 60 m
    // farDepthMin.
    for (int i = 0; i < kRaceKarts; ++i) ahead(i, 20.0f + static_cast<float>(i));
    ASSERT_EQ(bus->subscribe("KARTICONVFXTRIGGER", &iconDelegate), 0);
    runRace();
  }
  void TearDown() override {
    // The delegate calls back into this fixture, so it leaves the bus before the fixture is taken
    // down.
    bus->unsubscribe(iconDelegate.hash, &iconDelegate);
    OsdRaceTestWorld::TearDown();
  }
  // Kart i straight ahead of the camera at distance metres.
  void ahead(int i, float distance) {
    KtMatrix4 at;
    at.col[3] = KtVector4{0.0f, 0.0f, -distance, 1.0f};
    raceKarts[i]->placeAt(at);
  }
  // HUD frames over the fixed camera, kart 0 the viewed racer.
  void frames(int n) {
    // Layout and viewed racer are handed to the page again before each update. Only the page is
    // stepped here, so karts and perk timers stay where the test put them.
    for (int i = 0; i < n; ++i) {
      page().setViewportLayout(&layout);
      page().setTargetEntrant(&raceEntrants[0]);
      page().update(kStep);
    }
  }
  void instant(int racer, int32_t kind, int32_t colour) {
    // The bus receives only a pointer to the header, so the header must come first and the posted
    // size must cover the effect behind it.
    struct {
      MessageRecord header;
      MessagePerkInstantEffectTriggered effect;
    } record{{}, {&raceEntrants[racer], kind, colour}};
    bus->post(&record.header, "MessagePerkInstantEffectTriggered", sizeof(record));
  }
  void onIcon(MessageRecord* record) {
    // The cast holds because this delegate is subscribed to the trigger message alone. An entry
    // reads on flag, then icon: "1 2" switches icon 2 on, "0 2" switches it off.
    const auto* trigger = reinterpret_cast<const KartIconVfxTrigger*>(record);
    icons.push_back(std::to_string(trigger->on) + " " + std::to_string(trigger->icon));
  }
  OsdControlPerkNode& marker(int i) { return markers[i]->node; }
  UiTestPart& part(int i, const char* name) { return markers[i]->parts[name]; }

  OsdControlPerkBase perks{nullptr};
  std::vector<std::unique_ptr<OsdPerkMarker>> markers;
  KtViewport viewport;
  OsdViewportLayout layout;
  MessageDelegate iconDelegate{MessageDelegate::Callback::fromMember(this, &OsdPerkTest::onIcon)};
  std::vector<std::string> icons;
};

}  // namespace

TEST_F(OsdPerkTest, TwoInstantKindsShowOneAfterTheOther) {
  frames(1);  // the markers have their racers
  instant(0, 1, 2);
  // Forty frames are 0.67 s: past the 0.25 s of growing, yet within the 1 s display time.
  frames(40);
  EXPECT_EQ(marker(0).state, OsdControlPerkNode::kShowing);
  EXPECT_EQ(marker(0).currentKind, 1);
  EXPECT_EQ(part(0, "icon").picture.substr(part(0, "icon").picture.rfind('|') + 1), "receive_coins.tga");
  EXPECT_EQ(icons, (std::vector<std::string>{"1 2"})) << "the arrival lights the coins glow";
  instant(0, 5, 1);
  frames(1);
  EXPECT_EQ(marker(0).state, OsdControlPerkNode::kShrinking) << "the first makes way";
  EXPECT_EQ(marker(0).currentKind, 1);
  // With the frame before, 17 have passed since the second kind came: 15 to shrink the first away,
  // then its glow goes out and the second starts growing. The 0.5 s cooldown would have taken 30.
  frames(16);
  EXPECT_EQ(icons, (std::vector<std::string>{"1 2", "0 2"}));
  EXPECT_EQ(marker(0).currentKind, 5);
  EXPECT_EQ(marker(0).state, OsdControlPerkNode::kGrowing) << "a new kind needs no cooldown";
  frames(40);
  EXPECT_EQ(marker(0).state, OsdControlPerkNode::kShowing);
  EXPECT_EQ(icons.back(), "1 1");
  EXPECT_EQ(part(0, "icon").picture.substr(part(0, "icon").picture.rfind('|') + 1), "coin_loss.tga");
  EXPECT_FALSE(part(0, "timer_green").shown()) << "instants have no countdown";
  instant(3, 7, 0);
  frames(1);
  EXPECT_EQ(marker(3).currentKind, 7) << "each racer's own marker";
}

// The id tags learn from the race state whom a shown marker follows, slot by slot; a hidden
// marker, or no perk control, leaves its slot empty.
TEST_F(OsdPerkTest, TheRaceStateListsTheRacersWhoseMarkersShow) {
  frames(1);
  instant(0, 1, 2);
  instant(3, 7, 0);
  frames(40);
  OsdRaceState state;
  // Filled in advance to show that taking the markers also clears slots whose marker is hidden.
  state.perkMarkers[1] = &raceEntrants[1];  // an earlier frame's, gone since
  state.takePerkMarkers(&perks);
  // Marker i follows racer i here, so a slot and its racer share an index.
  for (int i = 0; i < OsdControlPerkBase::kMarkers; ++i) {
    const Entrant* expected = i == 0 ? &raceEntrants[0] : i == 3 ? &raceEntrants[3] : nullptr;
    EXPECT_EQ(state.perkMarkers[i], expected) << i;
  }
  state.takePerkMarkers(nullptr);
  for (const Entrant* marked : state.perkMarkers) EXPECT_EQ(marked, nullptr);
}

TEST_F(OsdPerkTest, TheSameKindAgainRestartsAndWobbles) {
  frames(1);
  instant(0, 1, 2);
  frames(40);  // 0.35 s of its second left
  instant(0, 1, 2);
  frames(1);
  EXPECT_EQ(marker(0).state, OsdControlPerkNode::kShowing);
  // One frame has run off the 0.3 s wobble, leaving about 0.283 s.
  EXPECT_GT(marker(0).wobbleTimer, 0.25f);
  // 2 x 1.0 x 0.6 = 1.2, with 0.6 from the flat curve.
  EXPECT_FLOAT_EQ(marker(0).wobbleScale, 1.2f) << "twice the multiplier times the curve";
  frames(20);
  EXPECT_EQ(marker(0).wobbleTimer, 0.0f);
  EXPECT_EQ(marker(0).wobbleScale, 1.0f);
  // That makes 51 frames, 0.85 s, since the repeat. Without a restart the first second would have
  // run out about 21 frames after it.
  frames(30);
  EXPECT_EQ(marker(0).state, OsdControlPerkNode::kShowing) << "the display time started again";
  // Still only the first arrival's message: a repeat does not light the glow again.
  EXPECT_EQ(icons.size(), 1u);
}

TEST_F(OsdPerkTest, TimedEffectsCountDownUnlessOtherOrDazed) {
  // The tag picks the colour of the countdown, and "daze" suppresses it even beside a good tag. No
  // case expects timer_grey, so it must stay hidden throughout.
  const struct Case {
    std::vector<const char*> tags;
    const char* timer;  // the child that counts down, "" none
  } cases[] = {{{"PerkVFXGood"}, "timer_green"}, {{"PerkVFXBad"}, "timer_red"}, {{"PerkVFXCoins"}, "timer_yellow"},
               {{"PerkVFXOther"}, ""},           {{"daze", "PerkVFXGood"}, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tags.back());
    PerkEffect effect;
    effect.Icon = "speed_up.tga";
    effect.Lifetime = 4.0f;
    for (const char* tag : c.tags) effect.contexts[effect.contextCount++] = static_cast<int32_t>(perkNameHash(tag));
    // All cases use marker 0, so it is reset before the next effect arrives.
    marker(0).onPageReset();
    raceEntrants[0].perkMachine.setIcon(&effect, 1.0f, true);
    frames(40);
    EXPECT_EQ(marker(0).state, OsdControlPerkNode::kShowing);
    EXPECT_EQ(part(0, "icon").picture.substr(part(0, "icon").picture.rfind('|') + 1), "speed_up.tga");
    for (const char* timer : {"timer_green", "timer_yellow", "timer_red", "timer_grey"}) {
      EXPECT_EQ(part(0, timer).shown(), std::string(timer) == c.timer) << timer;
      if (std::string(timer) == c.timer) {
        // The 1.0 given to setIcon is set against the Lifetime of 4: (4 - 1) / 4 = 0.75. The forty
        // frames do not lower it, since they update only the page.
        EXPECT_NEAR(part(0, timer).frame, 3.0f / 4.0f, 1e-5f) << "three quarters left of a full timer";
      }
    }
    // The machine was given the address of effect, which ends with this pass of the loop, so the
    // icon is withdrawn first. The 20 frames that follow cover the 15 of shrinking.
    raceEntrants[0].perkMachine.setIcon(nullptr, 0.0f, true);
    frames(20);
    EXPECT_EQ(marker(0).state, OsdControlPerkNode::kHidden) << "gone with its effect";
  }
}

TEST_F(OsdPerkTest, OnlyTheFourNearestMarkersShowTheFifthFadesAtTwoPerSecond) {
  keepRacers(5);
  for (int i = 0; i < 5; ++i) raceEntrants[i].perkMachine.setIcon(nullptr, 0.0f, true);
  // Nearness does not follow the index: the order is 0, 1, 4, 2, 3, so racer 3 at 16 m is the one
  // left out.
  const float start[5] = {5.0f, 10.0f, 12.0f, 16.0f, 11.0f};
  for (int i = 0; i < 5; ++i) ahead(i, start[i]);
  frames(40);
  for (int i : {0, 1, 2, 4}) EXPECT_FLOAT_EQ(marker(i).weight, 1.0f) << i;
  EXPECT_FLOAT_EQ(marker(3).weight, 0.0f) << "fifth nearest";
  ahead(4, 20.0f);  // now the farthest
  // 15 frames at 2 per second move a weight by 0.5. Racers 3 and 4 swap places, one rising as the
  // other falls, and the opacity follows the weight.
  frames(15);
  EXPECT_NEAR(marker(4).weight, 0.5f, 1e-4f);
  EXPECT_NEAR(marker(3).weight, 0.5f, 1e-4f);
  EXPECT_NEAR(marker(4).opacity, 0.5f, 1e-4f);
  frames(15);
  EXPECT_NEAR(marker(4).weight, 0.0f, 1e-4f);
  EXPECT_NEAR(marker(3).weight, 1.0f, 1e-4f);
}

TEST_F(OsdPerkTest, TheViewedRacersOwnMarkerIsOpaqueAtItsScale) {
  // 90 m lies between farDepthMin 60 and farDepthMax 100, where markers are partly faded; the
  // viewed racer's is exempt.
  ahead(0, 90.0f);  // far enough to fade anyone else's
  ahead(1, 90.0f);
  frames(40);
  EXPECT_FLOAT_EQ(marker(0).opacity, 1.0f);
  EXPECT_FLOAT_EQ(marker(0).markerScale, 0.75f);
  EXPECT_LT(marker(1).opacity, 1.0f);
  ahead(0, 150.0f);  // beyond farDepthMax: not visible at all
  frames(1);
  // Out of sight, the marker's point is parked at x 10 and its opacity is 0, so the viewed racer's
  // exemption ends at farDepthMax.
  EXPECT_EQ(marker(0).screenPoint.x, 10.0f);
  EXPECT_EQ(marker(0).opacity, 0.0f);
}

TEST_F(OsdPerkTest, PerkIconsStayHiddenWithoutASecondDisplay) {
  OsdControlPerkIconsBase icons{nullptr};
  bind("perk_icons", icons);
  UiTestParts slots = bindTestParts(icons, {"perk00", "perk01", "perk02"});
  for (const char* slot : {"perk00", "perk01", "perk02"}) slots[slot].setShown(1);
  frames(3);
  EXPECT_EQ(icons.getShown(), 0);
  for (const char* slot : {"perk00", "perk01", "perk02"}) EXPECT_FALSE(slots[slot].shown()) << slot;
}

namespace {
// A perk slot that keeps its lock and perk.
class OsdPerkSlotPart : public UiTestPart {
public:
  void setIconShown(bool shown) override { locked = shown ? 1 : 0; }
  void setPerkById(uint32_t id, bool) override { perk = id; }
  // Neither -1 nor 99 is a value the test expects, so finding 1 and 0 later proves that both
  // setters were called.
  int locked = -1;
  uint32_t perk = 99;
};
}  // namespace

TEST_F(OsdPerkTest, WithASecondDisplayLockedSlotsShowTheLock) {
  OsdControlPerkIconsBase icons{nullptr};
  bind("perk_icons", icons);
  OsdPerkSlotPart slots[3];
  const char* const names[3] = {"perk00", "perk01", "perk02"};
  for (int i = 0; i < 3; ++i) icons.registerChild(KtHash::djb2(names[i]), &slots[i]);
  OsdSecondDisplay second;
  frames(2);
  EXPECT_EQ(icons.getShown(), 1);
  for (const OsdPerkSlotPart& slot : slots) {
    EXPECT_EQ(slot.locked, 1) << "no slot is open without the unlocks";
    EXPECT_EQ(slot.perk, 0u);
    EXPECT_EQ(slot.layer, 2);
  }
  // "Hud.DisablePerkIcons" keeps them off even so.
  makeHud({"Hud.DisablePerkIcons=true"});
  bind("perk_icons", icons);
  frames(2);
  EXPECT_EQ(icons.getShown(), 0);
  EXPECT_EQ(icons.getCycleState(), 0);
}
