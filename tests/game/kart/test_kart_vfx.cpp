// The kart visual effects controller, asserted on the calls it makes: effects made once, boost
// switches, hidden karts, powerslide and kick-up, rain under cover, transients and icons.
#include "base/core/memory/kt_memory_system.h"
#include "kart/kart.h"
#include "kart/vfx/kart_vfx.h"
#include "kart/vfx/kart_vfx_effects.h"
#include "kart_test_access.h"
#include "player.h"
#include "progression/entrants/entrant.h"
#include "support/kt_test_step.h"
#include "track/effects/particle_effect_list.h"
#include "track/surface_material_properties.h"
#include "track/track_space_volume.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {
using Op = KartVFXRecorder::Op;
using namespace KartVFXHandle;
using kt_test::kDt;

// The controller under test drives a recorder in place of real effects, and the tests read the
// recorded calls. The kart is local and has an entrant with a player. The controller makes its
// effects on its first update, so most tests call step() before anything else.
class KartVFXTest : public ::testing::Test {
public:
  KartVFXTest() {
    kart.setEntrant(&entrant, false, false);
    entrant.player = &player;
    kart.setLocal(true);
    road.nameTag = 0x44414F52u;  // "ROAD"
    // Only wheels 2 and 3 stand on a surface; the kick-up tests look at wheel 2.
    for (int32_t w = 2; w < 4; ++w) {
      kart.getPhysics().ground[w].valid = 1;
      kart.getPhysics().ground[w].surface = &road;
    }
    vfx.initialise(&kart, &fx, nullptr);
  }
  // Passes the current volume member, so a test changes the kart's surroundings by setting that
  // member before it steps.
  void step() { vfx.update(kDt, volume); }
  // The calls after a fresh start of the recording, made by f.
  template <class F>
  std::vector<KartVFXRecorder::Call> calls(F&& f) {
    // Clearing comes first, so the recording holds only what f caused. The recorder keeps it until
    // the next clear, which is why tests can drop the returned copy and ask fx.targets() instead.
    fx.clear();
    f();
    return fx.calls;
  }
  static bool has(const std::vector<KartVFXRecorder::Call>& list, Op op, uint32_t target) {
    return std::find(list.begin(), list.end(), KartVFXRecorder::Call{op, target}) != list.end();
  }

  Kart kart{nullptr};
  Entrant entrant;
  Player player;
  SurfaceMaterialProperties road;
  KartVFXRecorder fx;
  KartVFX vfx;
  const TrackSpaceVolume* volume = nullptr;
};

TEST_F(KartVFXTest, EffectsAreMadeOnceOnTheFirstUpdate) {
  EXPECT_TRUE(calls([&] { vfx.playDustBurst(); }).empty()) << "no handle has a pool before the first update";
  step();
  const size_t made = fx.targets(Op::Create).size();
  EXPECT_EQ(made, 4u + 3u + 32u + 8u) << "boost, loop, roster and powerslide handles";
  EXPECT_EQ(fx.targets(Op::SpawnRibbon).size(), 7u);
  EXPECT_EQ(fx.targets(Op::SetPack).size(), 1u);
  step();
  // This step was not wrapped in calls(), so the recording still holds the first one. An equal
  // total means the second update created nothing.
  EXPECT_EQ(fx.targets(Op::Create).size(), made) << "made once";
}

// The kart's pack slot names the entrant's vanity pack, and the default pack without one (no
// pack 0, which no effect is found in).
TEST_F(KartVFXTest, TheKartsPackIsItsVanityPackOrTheDefault) {
  for (uint64_t vanity : {uint64_t(0), uint64_t(0x1234567890ABCDEFull)}) {
    entrant.vanityPackId = vanity;
    KartVFXRecorder recorder;
    // Each case needs a new controller, since the pack is set on a controller's first update.
    KartVFX fresh;
    fresh.initialise(&kart, &recorder, nullptr);
    fresh.update(kDt, volume);
    const auto call = std::find_if(recorder.calls.begin(), recorder.calls.end(),
                                   [](const KartVFXRecorder::Call& c) { return c.op == Op::SetPack; });
    ASSERT_NE(call, recorder.calls.end()) << vanity;
    // The recorder keeps 32 bits of the pack id, so 0x1234567890ABCDEF is compared as 0x90ABCDEF.
    EXPECT_EQ(call->a, uint32_t(vanity != 0 ? vanity : DefaultParticlePack)) << vanity;
  }
}

TEST_F(KartVFXTest, BoostTypesChooseTheirRibbonsParticlesAndLoop) {
  struct Case {
    uint32_t type;
    std::vector<uint32_t> ids;
  };
  // The next test shows how the ids map to handles. For type 1, ids 0 and 1 are the ribbons, 8 and
  // 9 become kBoost + 0 and + 1, and 16 becomes kLoop + 0. Type 2 gives ribbons 2 and 3, kBoost +
  // 2 and + 3, and kLoop + 2. Type 0x40000020 chooses the same as type 2, while 0x20 alone leaves
  // 45 in each slot.
  const Case cases[] = {{1, {0, 1, 45, 8, 9, 16}},  {2, {2, 3, 45, 10, 11, 18}}, {0x40000020, {2, 3, 45, 10, 11, 18}},
                        {4, {4, 5, 45, 12, 13, 20}}, {0x20, {45, 45, 45, 45, 45, 45}}};
  step();
  for (const Case& c : cases) {
    vfx.onBoostApplied(c.type, &kart, 1);
    EXPECT_EQ(std::vector<uint32_t>(vfx.boostEffectIds, vfx.boostEffectIds + 6), c.ids) << std::hex << c.type;
  }
  vfx.onBoostApplied(1, &kart, 0);
  EXPECT_EQ(vfx.requested, 0u) << "not started and no boost time: nothing requested";
  vfx.onBoostApplied(1, nullptr, 1);
  EXPECT_EQ(vfx.requested, 0u) << "another kart's boost";
}

TEST_F(KartVFXTest, AStrongerBoostStopsTheShortOneAtOnceAndStartsNextUpdate) {
  // Boost time has to remain, or the requested effects would be stopped again; setting it to 0
  // further down is what ends the boost.
  KartTestAccess::boostCountdown(kart) = 5.0f;
  step();
  vfx.onBoostApplied(1, &kart, 1);
  const auto started = calls([&] { step(); });
  EXPECT_EQ(fx.targets(Op::StartRibbon), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(fx.targets(Op::PlayPersistent), (std::vector<uint32_t>{kBoost + 0, kBoost + 1, kLoop + 0}));
  // Recorded apart from the following step, to tell what the event does at once (the stops) from
  // what waits for the update (the starts).
  const auto switched = calls([&] { vfx.onBoostApplied(2, &kart, 1); });
  EXPECT_EQ(fx.targets(Op::StopRibbon), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(fx.targets(Op::Stop), (std::vector<uint32_t>{kBoost + 0, kBoost + 1, kLoop + 0}));
  EXPECT_TRUE(fx.targets(Op::StartRibbon).empty() && fx.targets(Op::PlayPersistent).empty()) << "nothing starts yet";
  calls([&] { step(); });
  EXPECT_EQ(fx.targets(Op::StartRibbon), (std::vector<uint32_t>{2, 3}));
  EXPECT_EQ(fx.targets(Op::PlayPersistent), (std::vector<uint32_t>{kBoost + 2, kBoost + 3, kLoop + 2}));
  KartTestAccess::boostCountdown(kart) = 0.0f;
  calls([&] { step(); });
  EXPECT_EQ(fx.targets(Op::StopRibbon), (std::vector<uint32_t>{2, 3})) << "the boost ended";
  EXPECT_EQ(vfx.boostEffectIds[0], KartVFX::kNoEffect);
}

TEST_F(KartVFXTest, AHiddenKartKeepsItsRequestsAndOutsideFullModeShowsOnlySparks) {
  step();
  vfx.startECM();
  vfx.requestHeavySparks();
  // Requests are served by the update, so this step gets both effects playing and gives the hiding
  // something to stop.
  step();
  const auto hidden = calls([&] { vfx.setVisibility(false, true); });
  EXPECT_TRUE(has(hidden, Op::Stop, kEcm));
  EXPECT_TRUE(has(hidden, Op::Stop, kHeavySparks));
  vfx.startTailwind();
  calls([&] { step(); });
  EXPECT_TRUE(fx.targets(Op::StartRibbon).empty()) << "no start while hidden";
  EXPECT_NE(vfx.requested & (1ull << 6), 0u) << "the request is kept";
  // Visible again, but not in full mode. The ECM and tailwind requests are still held, yet only
  // the sparks fall within the ids shown in this mode.
  const auto shown = calls([&] { vfx.setVisibility(true, false); });
  EXPECT_TRUE(has(shown, Op::PlayPersistent, kHeavySparks));
  EXPECT_FALSE(has(shown, Op::PlayPersistent, kEcm)) << "ids 29 to 32 only";
  EXPECT_TRUE(fx.targets(Op::StartRibbon).empty());
}

TEST_F(KartVFXTest, PowerslideLevelsSwapTheirHandlesAndHoldKickUp) {
  step();
  EXPECT_EQ(vfx.lastSurfaceTag[2], road.nameTag);
  const auto entering = calls([&] { vfx.setPowerslideLevel(2); });
  // Level 2 plays handles 4 and 5 of the eight powerslide handles, and leaving the level must kill
  // and stop exactly these two.
  EXPECT_EQ(fx.targets(Op::Play), (std::vector<uint32_t>{kPowerslide + 4, kPowerslide + 5}));
  calls([&] { step(); });
  EXPECT_EQ(vfx.lastSurfaceTag[2], 0u) << "no kick-up while powersliding";
  const auto leaving = calls([&] { vfx.setPowerslideLevel(5); });
  EXPECT_EQ(fx.targets(Op::Kill), (std::vector<uint32_t>{kPowerslide + 4, kPowerslide + 5}));
  EXPECT_EQ(fx.targets(Op::Stop), (std::vector<uint32_t>{kPowerslide + 4, kPowerslide + 5}));
  EXPECT_TRUE(fx.targets(Op::Play).empty()) << "level 5 shows nothing";
  calls([&] { step(); });
  EXPECT_EQ(vfx.lastSurfaceTag[2], road.nameTag) << "kick-up resumes";
  EXPECT_TRUE(calls([&] { vfx.setPowerslideLevel(5); }).empty()) << "unchanged";
}

TEST_F(KartVFXTest, RainKickUpNeedsTheOpenSky) {
  bool wet = true;
  // The controller keeps the address, not the value, so clearing wet at the end of the test
  // reaches it without another call.
  vfx.setWetWeatherSource(&wet);
  TrackSpaceGameplayVolume covered(&KtMemorySystem::getDefault(), nullptr);
  covered.flags[2] = 1;
  TrackSpaceGameplayVolume open(&KtMemorySystem::getDefault(), nullptr);
  struct Case {
    const TrackSpaceVolume* volume;
    uint8_t rainSelection;
    uint32_t tag;
    float bigRain;
  };
  // Under cover the wheel keeps the road's tag even in the wet. In the open it takes the rain tag,
  // with the big rain value at 1 for rain selection 0 and at 0 for selection 1. Having no volume
  // counts as open sky.
  const Case cases[] = {{&covered, 0, road.nameTag, 0.0f}, {&open, 0, KartVFX::kRainTag, 1.0f},
                        {nullptr, 1, KartVFX::kRainTag, 0.0f}};
  for (const Case& c : cases) {
    vfx.onWetWeatherStart();
    entrant.rainSelection = c.rainSelection;
    volume = c.volume;
    // The second and third cases both end on the rain tag. Without this reset the third would see
    // no change of surface and record no wheel effect.
    vfx.lastSurfaceTag[2] = 1;  // force a new choice
    calls([&] { step(); });
    ASSERT_FALSE(fx.calls.empty());
    bool found = false;
    for (const auto& call : fx.calls)
      if (call.op == Op::WheelEffect && call.target == 2) {
        found = true;
        EXPECT_EQ(call.a, c.tag) << "case " << (&c - cases);
        EXPECT_EQ(call.value, c.bigRain) << "case " << (&c - cases);
      }
    EXPECT_TRUE(found);
  }
  wet = false;
  volume = &open;
  step();
  EXPECT_EQ(vfx.flags & KartVFX::kWetSeen, 0) << "dry under the open sky: the rain is over";
}

TEST_F(KartVFXTest, AnEleventhTransientReplacesEntryZero) {
  step();
  KtMatrix4 offset;
  offset.col[3] = {0.0f, 1.0f, 0.0f, 1.0f};
  // Ten entries fill up with i = 0 to 9, so i = 10 lands in entry 0 and entry 1 keeps its own
  // effect.
  for (uint32_t i = 0; i < 11; ++i) vfx.playTransientEffect(kExternal + i, "roof", 1.0f, offset);
  EXPECT_EQ(vfx.transient[0].handle, kExternal + 10);
  EXPECT_EQ(vfx.transient[1].handle, kExternal + 1);
  kart.placeAt(withPosition(kart, {5.0f, 0.0f, 0.0f, 1.0f}));
  fx.transforms.clear();
  // The effects last 1 s. After 0.6 s all ten are still active and each gets a transform; the
  // second 0.6 s makes 1.2 s and ends them.
  vfx.update(0.6f, nullptr);
  ASSERT_EQ(fx.transforms.size(), 10u);
  EXPECT_FLOAT_EQ(fx.transforms[0].col[3].x, 5.0f);
  EXPECT_FLOAT_EQ(fx.transforms[0].col[3].y, 1.0f) << "the offset follows the kart";
  vfx.update(0.6f, nullptr);
  EXPECT_FALSE(vfx.transient[0].active) << "time is up";
}

TEST_F(KartVFXTest, ARemoteKartsSpeedIsTheNewestVelocityItsPeerSent) {
  struct Case {
    bool local;
    float speed;
  };
  kart.getHandling().velocity = KtVector4{0.0f, 0.0f, 2.0f, 0.0f};
  NetKinematicState first, second;
  first.time = 1.0f;
  second.time = 1.5f;
  second.position = KtVector4{1.5f, 0.0f, 2.0f, 0.0f};  // 2.5 m in 0.5 s
  ASSERT_EQ(kart.addNetworkState(first), 0);
  ASSERT_EQ(kart.addNetworkState(second), 0);
  // The kart's own velocity stays at 2 in both cases, so only the local flag decides the source.
  // The remote speed comes from the two states: a move of (1.5, 0, 2) is 2.5 long, and 2.5 / 0.5 =
  // 5.
  for (const Case& c : {Case{true, 2.0f}, Case{false, 5.0f}}) {
    kart.setLocal(c.local);
    step();
    EXPECT_FLOAT_EQ(vfx.speed, c.speed) << (c.local ? "local" : "remote");
  }
}

TEST_F(KartVFXTest, EventsForThisKartOnly) {
  step();
  EXPECT_TRUE(calls([&] { vfx.onIconTrigger(&kart, 1, 4); }).empty()) << "icon 4 changes nothing";
  EXPECT_TRUE(calls([&] { vfx.onIconTrigger(nullptr, 1, 0); }).empty());
  // The second argument switches the icon: 1 plays its handle and 0 kills it.
  calls([&] { vfx.onIconTrigger(&kart, 1, 2); });
  EXPECT_EQ(fx.targets(Op::Play), (std::vector<uint32_t>{kStatusIcon + 2}));
  calls([&] { vfx.onIconTrigger(&kart, 0, 2); });
  EXPECT_EQ(fx.targets(Op::Kill), (std::vector<uint32_t>{kStatusIcon + 2}));
  entrant.viewportMask = 3;
  // This event names an entrant instead of a kart, and it counts here because the entrant is this
  // kart's own.
  calls([&] { vfx.onViewportChanged(nullptr, &entrant); });
  EXPECT_EQ(fx.targets(Op::Viewport), (std::vector<uint32_t>{kWeaponStatic, kScreenConfetti, kScreenBoost, kScreenSafetyCar}));
  calls([&] { vfx.playScreenConfetti(); });
  EXPECT_TRUE(fx.targets(Op::Parameter).empty()) << "one view";
  vfx.viewportCount = 2;
  calls([&] { vfx.playScreenConfetti(); });
  EXPECT_EQ(fx.targets(Op::Parameter), (std::vector<uint32_t>{kScreenConfetti})) << "two views: the faster fall";
}

} // namespace
