// Kart progress round a ring of eight volumes: laps and the visited share, wrong way, stuck and
// off-track resets, the reset phases and the kart's reset entry points.
#include "kart_test_access.h"
#include "kart_test_world.h"

#include "database/race_mode_table.h"
#include "race_mode_state.h"
#include "support/kt_capture_log.h"
#include "base/config/kt_config_store.h"

#include "game/track/track_space_documents.h"
#include "game/track/track_space_fixture.h"
#include "camera_audio/cameras/camera_chase_component.h"
#include "camera_audio/cameras/camera_system.h"
#include "kart/kart_ai_view.h"
#include "kart/kart_holder.h"
#include "kt_kart_circuit.h"
#include "track/track_space.h"
#include "track/track_space_system.h"
#include "track/track_space_volume.h"
#include "ui/utils/utils.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr float kProgressDt = 1.0f / 30.0f;
constexpr uint32_t kVolumes = 8;
constexpr float kLap = 500.0f;

class KartProgressTest : public KartTestWorld {
protected:
  void SetUp() override {
    KartTestWorld::SetUp();
    space = buildRing(kVolumes, kLap);
    ASSERT_NE(space, nullptr);
    ASSERT_NEAR(space->getMainLength(), kLap, 0.05f);
    kart = spawn(0, &entrants[0]);
    ASSERT_NE(kart, nullptr);
    ASSERT_EQ(kart->getProgress().trackSpace, space);
    kart->getProgress().reset();
  }

  TrackSpaceVolume* volume(uint32_t i) const { return space->findVolume(0, 0, i); }

  // The kart at fraction f along volume i, facing along it or against it.
  void place(uint32_t i, float f, bool backwards = false) {
    TrackSpaceVolume* v = volume(i);
    KtMatrix4 m;
    Utils::interpolateTransform(m, v->getStartTransform(), v->getEndTransform(), f);
    if (backwards) {
      m.col[0] = Utils::scale(m.col[0], -1.0f);
      m.col[2] = Utils::scale(m.col[2], -1.0f);
    }
    kart->placeAt(m);
  }

  // The kart moved metres along its heading (its body stays).
  void forward(float metres) {
    KtMatrix4 m = *kart->getWorldTransform();
    m.col[3] = Utils::add(m.col[3], Utils::scale(m.col[2], metres));
    m.col[3].w = 1.0f;
    kart->placeAt(m);
  }

  TrackSpace* space = nullptr;
  Kart* kart = nullptr;
};

// The share of the lap visited decides whether crossing the line counts; a lap lost backwards
// comes back forwards without that test.
TEST_F(KartProgressTest, LapsCountOnlyAfterMoreThanHalfTheLap) {
  struct Case {
    const char* name;
    std::vector<uint32_t> path;  // main-route volumes entered in order
    bool ignoreShare;
    int32_t lap;
    uint8_t pending;
  };
  const Case cases[] = {
      {"exactly half visited", {0, 1, 2, 7, 0}, false, 0, 0},
      {"more than half visited", {0, 1, 2, 3, 7, 0}, false, 1, 0},
      {"half visited, share ignored", {0, 1, 2, 7, 0}, true, 1, 0},
      {"whole lap", {0, 1, 2, 3, 4, 5, 6, 7, 0}, false, 1, 0},
      {"whole lap then back over the line", {0, 1, 2, 3, 4, 5, 6, 7, 0, 7}, false, 0, 1},
      {"back over the line and forward again", {0, 1, 2, 3, 4, 5, 6, 7, 0, 7, 0}, false, 1, 0},
      {"backward at lap 0 owes nothing", {0, 7}, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kart->getProgress().reset();
    kart->getProgress().tuning.ignoreLapPercentTest = c.ignoreShare;
    for (uint32_t i : c.path) kart->getProgress().setVolume(volume(i), 0);
    EXPECT_EQ(kart->getProgress().getLap(), c.lap);
    EXPECT_EQ(kart->getProgress().lapPending, c.pending);
  }
}

// A power-up teleport over half the lap still counts the lap: the stretch it skipped is driven.
TEST_F(KartProgressTest, ATeleportAheadCountsTheStretchItSkipped) {
  kart->getProgress().reset();
  for (uint32_t i : {0u, 1u}) {
    place(i, 0.5f);
    kart->update(kProgressDt);
  }
  place(6, 0.5f);
  kart->getProgress().placeAfterTeleport();
  EXPECT_EQ(kart->getProgress().currentVolume, volume(6));
  EXPECT_NEAR(kart->getProgress().maxLapDistance, kart->getProgress().lapDistance, 1e-3f) << "refreshed as teleported";
  for (uint32_t i : {7u, 0u}) {
    place(i, 0.5f);
    kart->update(kProgressDt);
  }
  EXPECT_EQ(kart->getProgress().getLap(), 1);
}

// Driving round the ring through the update: distances follow the kart and the lap is counted.
TEST_F(KartProgressTest, DrivingRoundTheRingCountsALapAndItsDistances) {
  for (uint32_t lap = 0; lap < 2; ++lap)
    for (uint32_t i = 0; i < kVolumes; ++i) {
      place(i, 0.5f);
      kart->update(kProgressDt);
      EXPECT_EQ(kart->getProgress().currentVolume, volume(i));
      EXPECT_NEAR(kart->getProgress().lapDistance, volume(i)->startDistance + 0.5f * volume(i)->length, 0.5f);
      EXPECT_NEAR(kart->getProgress().raceDistance, kLap * static_cast<float>(lap) + kart->getProgress().lapDistance, 0.5f);
    }
  place(0, 0.5f);
  kart->update(kProgressDt);
  EXPECT_EQ(kart->getProgress().getLap(), 2);
  EXPECT_EQ(kart->getProgress().resetPhase, KartProgress::kNone);
}

// Facing backwards shows the message; only moving backwards reports "WRONGWAY"; staying in the
// bad state past its time starts a reset.
TEST_F(KartProgressTest, WrongWayIsShownReportedAndReset) {
  kart->getProgress().tuning.badStateResetTime = 1.0f;
  KartEventCount screen(*bus, "OSDONSCREENMESSAGE", 1);
  KartEventCount wrongWay(*bus, "WRONGWAY");
  place(3, 0.8f, true);
  for (int i = 0; i < 20; ++i) kart->update(kProgressDt);  // standing still, facing back
  EXPECT_EQ(kart->getProgress().wrongWayShown, 1);
  EXPECT_EQ(screen.count, 1);
  EXPECT_EQ(screen.flag, 1u);
  EXPECT_EQ(wrongWay.count, 0) << "a standing kart goes no way";
  EXPECT_EQ(kart->getProgress().resetPhase, KartProgress::kNone);

  // Driving backwards at 5 m/s: reported, then reset once the bad state outlasts its time.
  kart->getHandling().velocity = Utils::scale(kart->getWorldTransform()->col[2], 5.0f);
  kart->getHandling().localVelocity = {0.0f, 0.0f, 5.0f, 0.0f};  // along its own nose
  for (int i = 0; i < 30 && kart->getProgress().resetPhase == KartProgress::kNone; ++i) {
    forward(5.0f * kProgressDt);
    kart->update(kProgressDt);
  }
  EXPECT_EQ(wrongWay.count, 1);
  EXPECT_EQ(wrongWay.flag, 1u);
  EXPECT_EQ(kart->getProgress().resetPhase, KartProgress::kGhosted);

  // Turned round: the message goes.
  kart->getProgress().reset();
  place(3, 0.5f);
  kart->update(kProgressDt);
  EXPECT_EQ(kart->getProgress().wrongWayShown, 0);
}

// The kart log tells the wrong way as it is reported and the reset that follows, with where the
// kart is put.
TEST_F(KartProgressTest, TheLogTellsWrongWayAndResets) {
  KtCaptureLog log;
  place(3, 0.8f, true);
  kart->update(kProgressDt);
  kart->getHandling().velocity = Utils::scale(kart->getWorldTransform()->col[2], 5.0f);
  kart->getHandling().localVelocity = {0.0f, 0.0f, 5.0f, 0.0f};  // along its own nose
  for (int i = 0; i < 30; ++i) {
    forward(5.0f * kProgressDt);
    kart->update(kProgressDt);
  }
  EXPECT_TRUE(log.contains("Kart 0: wrong way")) << log.text();
  kart->reset(volume(2)->getStartTransform(), false);
  const KtVector4 at = volume(2)->getStartTransform().col[3];
  char line[96];
  std::snprintf(line, sizeof(line), "Kart 0: reset at (%.1f, %.1f, %.1f)", static_cast<double>(at.x), static_cast<double>(at.y),
                static_cast<double>(at.z));
  EXPECT_TRUE(log.contains(line)) << log.text();
}

// Without a bad-state time in the tuning, facing back never resets the kart.
TEST_F(KartProgressTest, AnUntunedBadStateNeverResets) {
  place(3, 0.8f, true);
  for (int i = 0; i < 60; ++i) kart->update(kProgressDt);
  EXPECT_EQ(kart->getProgress().wrongWayShown, 1);
  EXPECT_EQ(kart->getProgress().resetPhase, KartProgress::kNone);
}

// Eight samples within the threshold reset a kart that keeps its throttle down; a moving kart is
// left alone.
TEST_F(KartProgressTest, StuckKartsAreReset) {
  struct Case {
    const char* name;
    float stepPerFrame;
    float throttle;
    bool reset;
  };
  const Case cases[] = {
      {"held against a wall", 0.0f, 1.0f, true},
      {"creeping less than the threshold", 0.005f, 1.0f, true},
      {"driving", 0.3f, 1.0f, false},
      {"no throttle", 0.0f, 0.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kart->getProgress().reset();
    kart->getProgress().tuning.stuckResetTime = 0.8f;  // a sample every 0.1 s
    kart->getProgress().tuning.stuckDistanceThreshold = 1.0f;
    kart->getProgress().tuning.resetGhostedTime = 10.0f;  // the reset stays in its first phase
    KartTestAccess::raceStarted(*kart) = true;
    kart->getHandling().throttleInput = c.throttle;
    place(2, 0.1f);
    for (int i = 0; i < 45; ++i) {  // 1.5 s: more than eight samples
      forward(c.stepPerFrame);
      kart->update(kProgressDt);
    }
    EXPECT_EQ(kart->getProgress().resetPhase == KartProgress::kGhosted, c.reset);
  }
}

// Leaving every volume resets at the last one; the reset point stays on the track.
TEST_F(KartProgressTest, LeavingTheTrackResetsAtTheLastVolume) {
  kart->getProgress().tuning.resetWidthOffset = 2.0f;
  place(5, 0.5f);
  kart->update(kProgressDt);
  KtVector4 above = kart->getWorldTransform()->col[3];
  above.y += 100.0f;
  kart->placeAt(withPosition(*kart, above));
  kart->update(kProgressDt);
  EXPECT_EQ(kart->getProgress().currentVolume, nullptr);
  ASSERT_EQ(kart->getProgress().resetPhase, KartProgress::kGhosted);
  // Outside every volume the lap distance reads 0, so the kart stands at the volume's start, on
  // the nearer side 2 m inside the track's edge.
  const KtMatrix4& start = volume(5)->getStartTransform();
  const KtVector4 offset = Utils::sub(kart->getProgress().resetTransform.col[3], start.col[3]);
  EXPECT_NEAR(Utils::dot(offset, start.col[2]), 0.0f, 0.01f);
  EXPECT_NEAR(std::fabs(Utils::dot(offset, start.col[0])), 6.0f, 0.01f);
}

// Within one reset sequence the fourth reset in the same route moves on to the next volume that
// allows resets.
TEST_F(KartProgressTest, RepeatedResetsMoveOnOneResettableVolume) {
  struct Case {
    const char* name;
    bool noResetOnNext;
    const char* catchSwitch;  // "Game.EnableInfiniteResetCatch"; null: absent
    uint32_t landing;
  };
  const Case cases[] = {{"next volume allows resets", false, nullptr, 4},
                        {"next volume forbids them", true, nullptr, 5},
                        {"the catch switched on", false, "true", 4},
                        {"an unreadable switch keeps the catch", false, "maybe", 4},
                        {"the catch switched off", false, "0", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KtConfigStore store;
    ASSERT_EQ(store.create(&KtMemorySystem::getDefault()), 0);
    if (c.catchSwitch != nullptr) ASSERT_EQ(store.setValue("Game.EnableInfiniteResetCatch", c.catchSwitch), 0);
    system->config = &store;
    kart->getProgress().initialise(kart, nullptr);
    system->config = nullptr;
    volume(4)->setFlag(0, c.noResetOnNext ? 1 : 0);
    kart->getProgress().reset();
    place(3, 0.5f);
    kart->update(kProgressDt);
    for (int i = 1; i <= 4; ++i) {
      kart->getProgress().requestReset(nullptr, 0);
      const uint32_t expected = i < 4 ? 3u : c.landing;
      EXPECT_EQ(space->findVolumeAt(kart->getProgress().resetTransform.col[3], nullptr, 1), volume(expected)) << "reset " << i;
    }
  }
}

// The phases run their times and end with the kart at the reset point, heard once.
TEST_F(KartProgressTest, ResetPhasesTeleportTheKart) {
  KartProgressTuning& t = kart->getProgress().tuning;
  t.resetGhostedTime = 0.1f, t.resetFadeOutTime = 0.1f, t.resetInvincibilityTime = 0.2f;
  KartEventCount resets(*bus, "KARTRESETTRIGGERED");
  KartEventCount fades(*bus, "SCREENFADE");
  place(6, 0.5f);
  kart->update(kProgressDt);
  const int32_t counter = kart->getResetCounter();
  kart->getProgress().requestReset(volume(2), 0);
  const KtVector4 target = kart->getProgress().resetTransform.col[3];
  std::vector<int32_t> phases;
  for (int i = 0; i < 30; ++i) {
    kart->update(kProgressDt);
    if (phases.empty() || phases.back() != kart->getProgress().resetPhase) phases.push_back(kart->getProgress().resetPhase);
  }
  EXPECT_EQ(phases, (std::vector<int32_t>{1, 2, 3, 4, 0}));
  EXPECT_EQ(resets.count, 1);
  EXPECT_EQ(fades.count, 2);
  EXPECT_EQ(kart->getResetCounter(), (counter + 1) % 4);
  EXPECT_NEAR(kart->getWorldTransform()->col[3].x, target.x, 1e-4f);
  EXPECT_NEAR(kart->getWorldTransform()->col[3].z, target.z, 1e-4f);
  EXPECT_NE(kart->getProgress().currentVolume, nullptr) << "found again on the teleport's frame";
}

// Placed by a reset, a kart that crossed the line forward (the shorter way round) still counts
// the lap; one moved back does not lose it.
TEST_F(KartProgressTest, PlacementCountsALapCrossedTheShortWay) {
  struct Case {
    const char* name;
    uint32_t from, to;
    int32_t lap;
  };
  const Case cases[] = {{"forward over the line", 7, 1, 1}, {"back along the lap", 6, 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kart->getProgress().reset();
    for (uint32_t i = 0; i <= c.from; ++i) kart->getProgress().setVolume(volume(i), 0);
    kart->getProgress().setVolume(volume(c.to), 1);
    EXPECT_EQ(kart->getProgress().getLap(), c.lap);
    EXPECT_EQ(kart->getProgress().getMainVolume(), volume(c.to));
  }
}

// Drivers in trouble are put two volumes ahead, past any that forbid resets, once per reset.
TEST_F(KartProgressTest, ResetAheadSkipsVolumesThatForbidResets) {
  volume(1)->setFlag(0, 1);  // volume 0 forbids resets
  volume(0)->setFlag(0, 1);
  place(6, 0.5f);
  kart->update(kProgressDt);
  kart->getProgress().resetAhead();
  ASSERT_EQ(kart->getProgress().resetPhase, KartProgress::kGhosted);
  const KtMatrix4& start = volume(2)->getStartTransform();
  EXPECT_GT(Utils::dot(Utils::sub(kart->getProgress().resetTransform.col[3], start.col[3]), start.col[2]), -0.01f)
      << "at or after volume 2's start";
  const KtMatrix4 first = kart->getProgress().resetTransform;
  place(3, 0.5f);
  kart->getProgress().resetAhead();
  EXPECT_EQ(kart->getProgress().resetTransform.col[3].x, first.col[3].x) << "a reset under way is kept";
}

// A kart inside a bounded run of racing-line volumes knows how far through it it is.
TEST_F(KartProgressTest, RacingLineRunsGiveTheShareDriven) {
  struct Case {
    const char* name;
    uint32_t firstFlagged, lastFlagged;
    uint32_t at;
    float f;
    uint8_t on;
    float value;
  };
  const Case cases[] = {
      {"middle of a three-volume run", 2, 4, 3, 0.5f, 1, 0.5f},
      {"start of the run", 2, 4, 2, 0.02f, 1, 0.0067f},
      {"outside the run", 2, 4, 6, 0.5f, 0, -1.0f},
      {"every volume flagged: no ends", 0, kVolumes - 1, 3, 0.5f, 0, -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t i = 0; i < kVolumes; ++i) volume(i)->setFlag(3, i >= c.firstFlagged && i <= c.lastFlagged ? 1 : 0);
    kart->getProgress().reset();
    place(c.at, c.f);
    kart->update(kProgressDt);
    EXPECT_EQ(kart->getProgress().onRacingLineRun, c.on);
    EXPECT_NEAR(kart->getProgress().racingLineRunValue, c.value, 0.01f);
  }
}

// A reset request with no volume at all leaves the phase alone.
TEST_F(KartProgressTest, ResetWithoutAnyVolumeDoesNothing) {
  kart->placeAt(withPosition(*kart, {0.0f, 500.0f, 0.0f, 1.0f}));
  kart->getProgress().requestReset(nullptr, 0);
  EXPECT_EQ(kart->getProgress().resetPhase, KartProgress::kNone);
}

// Silent resets post nothing; four resets bring the counter back.
TEST_F(KartProgressTest, KartResetIsHeardUnlessSilentAndCountsToFour) {
  KartEventCount resets(*bus, "KARTRESETTRIGGERED");
  const int32_t start = kart->getResetCounter();
  const KtMatrix4 at = *kart->getWorldTransform();
  kart->reset(at, true);
  EXPECT_EQ(resets.count, 0);
  kart->reset(at, false);
  EXPECT_EQ(resets.count, 1);
  kart->reset(at, true);
  kart->reset(at, true);
  EXPECT_EQ(kart->getResetCounter(), start);
}

// A reset ends the slipstream: the perks hear event 166 once and flag 39 drops; a reset while
// not slipstreaming tells them nothing.
TEST_F(KartProgressTest, AResetWhileSlipstreamingTellsThePerksOnce) {
  entrants[0].setReadablePerkFlag(39, true), entrants[0].setReadablePerkFlag(0, true);
  entrants[0].powerupDisplay.slipstream = 1;
  KartTestAccess::slipstreaming(*kart) = 1;
  KartTestAccess::slipstreamTime(*kart) = 2.5f;
  const uint32_t before = entrants[0].perkMachine.eventCount;
  kart->reset(*kart->getWorldTransform(), true);
  ASSERT_EQ(entrants[0].perkMachine.eventCount, before + 1);
  const PerkEvent* event = entrants[0].perkMachine.getEvent(before);
  EXPECT_EQ(event->id, 166);
  EXPECT_EQ(event->entrant, &entrants[0]);
  EXPECT_EQ(event->other, nullptr);
  EXPECT_FALSE(entrants[0].readablePerkFlag(39));
  EXPECT_TRUE(entrants[0].readablePerkFlag(0));
  EXPECT_EQ(entrants[0].powerupDisplay.slipstream, 0);
  EXPECT_EQ(kart->isSlipstreaming(), 0);
  EXPECT_EQ(KartTestAccess::slipstreamTime(*kart), 0.0f);
  kart->reset(*kart->getWorldTransform(), true);
  EXPECT_EQ(entrants[0].perkMachine.eventCount, before + 1);
}

// The debug reset skips the phases: the kart goes straight to the halfway point of the first
// volume after the one named that allows resets; one behind its volume's end plane goes back.
TEST_F(KartProgressTest, TheDebugResetPlacesTheKartAtOnce) {
  kart->getProgress().tuning.useDebugReset = true;
  volume(3)->setFlag(0, 1);  // no resets in volume 3
  place(1, 0.5f);
  kart->update(kProgressDt);
  kart->getProgress().requestReset(volume(2), 0);
  EXPECT_EQ(kart->getProgress().resetPhase, KartProgress::kNone);
  KtMatrix4 half;
  Utils::interpolateTransform(half, volume(4)->getStartTransform(), volume(4)->getEndTransform(), 0.5f);
  EXPECT_NEAR(kart->getWorldTransform()->col[3].x, half.col[3].x, 1e-3f);
  EXPECT_NEAR(kart->getWorldTransform()->col[3].z, half.col[3].z, 1e-3f);
  EXPECT_EQ(space->findVolumeAt(KartTestAccess::lastSafeTransform(*kart).col[3], nullptr, 1), volume(4));
}

// Following a shortcut: from its first volume, volume by volume along its route; reaching its
// last volume posts "KARTSHORTCUTCHAIN" with the route's index; leaving the route ends the chain
// unannounced, and a kart that enters the route half way is not following it.
TEST_F(KartProgressTest, ShortcutChainsAreFollowedToTheirLastVolume) {
  const float r = kLap / (2.0f * kVolumes * std::sin(3.14159265f / kVolumes));
  const float step = 2.0f * 3.14159265f / kVolumes;
  TrackSpaceVolumeList* shortcut = track_test::addBranchRoute(*space, TrackSpaceVolumeList::kShortcut, 3, r, 2 * step, 5 * step, 3, 0.0f);
  TrackSpaceVolumeList* vip = track_test::addBranchRoute(*space, TrackSpaceVolumeList::kShortcut, 4, r, 2 * step, 5 * step, 3, 0.0f);
  vip->vip = 1;  // a VIP shortcut is never followed
  ASSERT_EQ(space->finalise(), 0);
  ASSERT_EQ(shortcut->volumes.count(), 4u);  // its three and the connector finalise adds
  KartEventCount chains(*bus, "KARTSHORTCUTCHAIN");
  struct Step {
    int on;              // the shortcut volume the kart stands in, -1 the main route's volume 6
    int shortcutVolume;  // followed afterwards, -1 none
    int chains;
  };
  // volume 0 is the connector finalise puts first, over the main volume the shortcut leaves
  const Step steps[] = {{-1, -1, 0}, {0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, -1, 1}, {-1, -1, 1}, {1, -1, 1}, {0, 0, 1}, {-1, -1, 1}};
  for (const Step& st : steps) {
    SCOPED_TRACE(st.on);
    if (st.on < 0) {
      place(6, 0.5f);
    } else {
      const TrackSpaceVolume* v = shortcut->volumes[static_cast<uint32_t>(st.on)];
      KtMatrix4 m;
      Utils::interpolateTransform(m, v->getStartTransform(), v->getEndTransform(), 0.5f);
      kart->placeAt(m);
    }
    kart->update(kProgressDt);
    EXPECT_EQ(kart->getProgress().shortcutVolume, st.shortcutVolume < 0 ? nullptr : shortcut->volumes[static_cast<uint32_t>(st.shortcutVolume)]);
    EXPECT_EQ(chains.count, st.chains);
  }
  EXPECT_EQ(chains.flag, 3u);
}

// A computer driver's route choice: where a route of that kind overlies the main route the kart
// follows it at once; not while it is frozen or a reset runs, nor onto a route that is not there.
TEST_F(KartProgressTest, AForcedRouteIsFollowedWhereTheKartStandsInIt) {
  const float r = kLap / (2.0f * kVolumes * std::sin(3.14159265f / kVolumes));
  const float step = 2.0f * 3.14159265f / kVolumes;
  TrackSpaceVolumeList* overlay = track_test::addBranchRoute(*space, TrackSpaceVolumeList::kShortcut, 3, r, 2 * step, 5 * step, 3, 0.0f);
  ASSERT_EQ(space->finalise(), 0);
  KtMatrix4 m;
  Utils::interpolateTransform(m, overlay->volumes[2]->getStartTransform(), overlay->volumes[2]->getEndTransform(), 0.5f);
  kart->placeAt(m);
  KartProgress& progress = kart->getProgress();
  progress.setVolume(volume(3), 0);
  ASSERT_EQ(progress.currentVolume->list, space->findVolume(0, 0, 0)->list) << "on the main route";
  const struct {
    const char* name;
    uint8_t frozen;
    int32_t phase;
    uint32_t type;
    int32_t index;
    bool follows;
  } kCases[] = {{"frozen", 1, KartProgress::kNone, TrackSpaceVolumeList::kShortcut, 3, false},
                {"a reset fading", 0, KartProgress::kFadingOut, TrackSpaceVolumeList::kShortcut, 3, false},
                {"no such route", 0, KartProgress::kNone, TrackSpaceVolumeList::kShortcut, 9, false},
                {"that route", 0, KartProgress::kNone, TrackSpaceVolumeList::kShortcut, 3, true},
                {"any of its kind", 0, KartProgress::kNone, TrackSpaceVolumeList::kShortcut, -1, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    progress.setVolume(volume(3), 0);
    progress.frozen = c.frozen;
    progress.resetPhase = c.phase;
    progress.forceRoute(c.type, c.index);
    EXPECT_EQ(progress.currentVolume->list == overlay, c.follows);
    progress.frozen = 0;
    progress.resetPhase = KartProgress::kNone;
  }
}

// On super-sticky ground the vertical speed turns the forward speed along the floor of the kart's
// volume: a floor whose up is (0, 0.6, 0.8) in the kart's frame gives -8 at 10 m/s either way.
TEST_F(KartProgressTest, TheTrackSurfaceCorrectionFollowsTheVolumesFloor) {
  KartHandling& h = kart->getHandling();
  EXPECT_EQ(h.trackSurfaceCorrection(10.0f), 0.0f) << "in no volume";
  place(3, 0.5f);
  kart->getProgress().setVolume(volume(3), 0);
  TrackSpaceVolume* v = volume(3);
  const KtVector4 floor = v->planes[TrackSpaceVolume::kBottomFace];
  v->planes[TrackSpaceVolume::kBottomFace] = {0.0f, -0.6f, -0.8f, 0.0f};
  h.kartBasisInverse = KtMatrix4::kIdentity;
  EXPECT_NEAR(h.trackSurfaceCorrection(10.0f), -8.0f, 1e-4f);
  EXPECT_NEAR(h.trackSurfaceCorrection(-10.0f), -8.0f, 1e-4f);
  EXPECT_EQ(h.trackSurfaceCorrection(0.0f), 0.0f);
  v->planes[TrackSpaceVolume::kBottomFace] = {0.0f, -1.0f, 0.0f, 0.0f};
  EXPECT_NEAR(h.trackSurfaceCorrection(10.0f), 0.0f, 1e-6f) << "a level floor needs none";
  v->planes[TrackSpaceVolume::kBottomFace] = floor;
}

// Crossing from one route to another posts the whole route-switch record: both routes' type,
// index and boost, boost2 and vip bytes.
TEST_F(KartProgressTest, SwitchingRoutesPostsBothRoutes) {
  const float r = kLap / (2.0f * kVolumes * std::sin(3.14159265f / kVolumes));
  const float step = 2.0f * 3.14159265f / kVolumes;
  TrackSpaceVolumeList* bridge = track_test::addBranchRoute(*space, TrackSpaceVolumeList::kShortcut, 2, r, 2 * step, 5 * step, 3, 30.0f);
  bridge->boost2 = 1;
  ASSERT_EQ(space->finalise(), 0);
  struct Record {
    MessageRecord header;
    Kart* kart;
    int32_t fromType;
    uint32_t fromIndex;
    uint8_t fromFlags[3];
    int32_t toType;
    uint32_t toIndex;
    uint8_t toFlags[3];
  };
  Record seen{};
  int posts = 0;
  struct Listener {
    Record* seen;
    int* posts;
    void onPost(MessageRecord* record) {
      ASSERT_EQ(record->size, sizeof(Record));
      *seen = *reinterpret_cast<Record*>(record);
      ++*posts;
    }
  } listener{&seen, &posts};
  MessageDelegate delegate{MessageDelegate::Callback::fromMember(&listener, &Listener::onPost)};
  ASSERT_EQ(bus->subscribe("KARTSWITCHEDROUTE", &delegate), 0);
  place(1, 0.5f);
  kart->update(kProgressDt);
  KtMatrix4 onBridge;
  Utils::interpolateTransform(onBridge, bridge->volumes[1]->getStartTransform(), bridge->volumes[1]->getEndTransform(), 0.5f);
  kart->placeAt(onBridge);
  kart->update(kProgressDt);
  (void)bus->unsubscribe(delegate.hash, &delegate);
  ASSERT_EQ(posts, 1);
  EXPECT_EQ(seen.kart, kart);
  EXPECT_EQ(seen.fromType, TrackSpaceVolumeList::kMain);
  EXPECT_EQ(seen.fromIndex, 0u);
  EXPECT_EQ(seen.toType, TrackSpaceVolumeList::kShortcut);
  EXPECT_EQ(seen.toIndex, 2u);
  EXPECT_EQ(seen.toFlags[0], 0);
  EXPECT_EQ(seen.toFlags[1], 1);
  EXPECT_EQ(seen.toFlags[2], 0);
}

// Lanes stand 3 m apart along the route and 3 m to their own side; distances wrap into the lap,
// the lap's end included.
TEST_F(KartProgressTest, ResetOnTrackStandsInItsLane) {
  struct Case {
    const char* name;
    float distance;
    uint8_t lane;
    float along;
  };
  const Case cases[] = {
      {"lane 1 before the line", 1.0f, 1, kLap - 2.0f},
      {"lane 0 past the lap", kLap + 1.0f, 0, 1.0f},
      {"lane 0 at the lap's end", kLap, 0, 0.0f},
      {"lane 1 mid-lap", 200.0f, 1, 197.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kart->reset(kart->getResetTransform(), true);
    kart->resetOnTrack(nullptr, c.distance, c.lane);
    KtMatrix4 centre;
    ASSERT_EQ(space->getTransformAtDistance(centre, c.along, nullptr), 1);
    // 3 m out along the lane's side of the volume there, and 0.1 m up.
    KtVector4 side = space->findVolumeAtDistance(c.along, nullptr)->getTrackSidePlane(c.lane);
    side.w = 0.0f;
    const KtVector4 expected = Utils::add(centre.col[3], Utils::scale(Utils::normalise(side), 3.0f));
    EXPECT_NEAR(kart->getWorldTransform()->col[3].x, expected.x, 0.01f);
    EXPECT_NEAR(kart->getWorldTransform()->col[3].y, expected.y + 0.1f, 0.01f);
    EXPECT_NEAR(kart->getWorldTransform()->col[3].z, expected.z, 0.01f);
    const float lateral = Utils::dot(Utils::sub(kart->getWorldTransform()->col[3], centre.col[3]), centre.col[0]);
    EXPECT_EQ(lateral < 0.0f, c.lane == 1) << "lane 0 is the positive side";
    EXPECT_EQ(kart->getProgress().getLap(), 0);
    EXPECT_NE(kart->getProgress().getMainVolume(), nullptr);
  }
}

namespace {
// A weapon that holds the kart and counts being told of its resets.
struct RecordingHolder : KtGameComponent, KartHolder {
  void* getInterface(const KtObjectTypeInfo* type) override {
    return type == &KartHolder::s_typeInfo ? static_cast<KartHolder*>(this) : KtGameComponent::getInterface(type);
  }
  void onHeldKartEvent(uint32_t) override {}
  int32_t hitKart(Kart&) override { return 0; }
  void onHeldKartReset(Kart&) override { ++told; }
  int told = 0;
};
} // namespace

// A stale hold would keep blocking the kart's boosts, hits and physics: every reset lets go, and
// all but the race restart tell the holder to despawn.
TEST_F(KartProgressTest, EveryResetLetsGoOfTheWeaponHoldingTheKart) {
  struct Case {
    const char* name;
    void (*run)(Kart&);
    int told;
  };
  const Case cases[] = {
      {"reset", [](Kart& k) { k.reset(k.getResetTransform(), true); }, 1},
      {"respawn", [](Kart& k) { k.respawn(); }, 1},
      {"reset on the track", [](Kart& k) { k.resetOnTrack(nullptr, 100.0f, 0); }, 1},
      {"snap to the ground", [](Kart& k) { k.snapToGround(); }, 1},
      {"restart for the race", [](Kart& k) { k.restartForRace(); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHolder holder;
    KartTestAccess::heldBy(*kart) = static_cast<KtGameComponent*>(&holder);
    c.run(*kart);
    EXPECT_FALSE(kart->isHeld());
    EXPECT_EQ(holder.told, c.told);
  }
}

// A reset kart's own camera jumps to it instead of flying there; another kart's camera keeps
// its easing.
TEST_F(KartProgressTest, AResetTellsTheKartsOwnCameraToJump) {
  CameraSystem cameras;
  ASSERT_EQ(cameras.initialiseWith(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault(), nullptr), 0);
  CameraChaseComponent own, other;
  own.setUp(nullptr, 2);
  other.setUp(nullptr, 2);
  ASSERT_EQ(cameras.addChaseComponent(&own), 0);
  ASSERT_EQ(cameras.addChaseComponent(&other), 0);
  KartTestAccess::objectKey(*kart)[0] = 7;  // a key of its own, so the other camera's (none) differs
  own.setTarget(kart);
  own.chase().snap = 0;
  other.chase().snap = 0;
  kart->reset(kart->getResetTransform(), true);
  EXPECT_EQ(own.chase().snap, 1);
  EXPECT_EQ(other.chase().snap, 0);
  EXPECT_EQ(cameras.removeChaseComponent(&own), 0);
  EXPECT_EQ(cameras.removeChaseComponent(&other), 0);
  (void)cameras.shutdown();
}

// Respawning, at the start or on the track, shows a hidden kart again (on every device, through
// "FORCEKARTVIS"), drops its ghosting and repairs it; the handling starts afresh for one update.
TEST_F(KartProgressTest, ARespawnShowsRepairsAndUnghostsTheKartForOneUpdate) {
  struct Case {
    const char* name;
    void (*run)(Kart&);
  };
  const Case cases[] = {{"respawn", [](Kart& k) { k.respawn(); }}, {"reset on the track", [](Kart& k) { k.resetOnTrack(nullptr, 120.0f, 1); }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kart->forceVisible(0);
    kart->forceVisible(0);
    kart->setNetGhost(true);
    kart->getGhostFlags().flags = 1u;
    kart->getDamage().applyDamage(0.5f, 1, nullptr);
    KartEventCount shown(*bus, "FORCEKARTVIS");
    c.run(*kart);
    EXPECT_EQ(shown.count, 1);
    EXPECT_EQ(KartTestAccess::hideCounter(*kart), 0);
    EXPECT_FALSE(kart->isNetGhost());
    EXPECT_EQ(kart->getGhostFlags().flags, 0u);
    EXPECT_EQ(kart->getDamage().getDamageRatio(), 0.0f);
    EXPECT_TRUE(kart->isRespawned());
    kart->update(kProgressDt);
    EXPECT_FALSE(kart->isRespawned()) << "the flag lives for one update";
  }
}

// A restart sends the kart back to its start, visibly, except in time trial, where it stays put.
TEST_F(KartProgressTest, RestartForRaceKeepsTheKartOnlyInTimeTrial) {
  setMask("racemodes._RaceMode_instancebitmask0_", 0x3);
  setTyped("racemodes.RaceMode_0._metadata_", 2, "Race");
  setTyped("racemodes.RaceMode_1._metadata_", 2, "Time Trial");
  publishValues();
  RaceModeTable::load(values.get());
  struct Case {
    const char* mode;
    bool stays;
  };
  const Case cases[] = {{"Race", false}, {"Time Trial", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    setCurrentRaceModeIndex(RaceModeTable::findIndex(c.mode));
    KartEventCount visible(*bus, "FORCEKARTVIS");
    KartEventCount resets(*bus, "KARTRESETTRIGGERED");
    place(4, 0.5f);
    kart->update(kProgressDt);
    const KtMatrix4 standing = *kart->getWorldTransform();
    kart->restartForRace();
    const KtVector4 expected = c.stays ? standing.col[3] : kart->getResetTransform().col[3];
    EXPECT_FLOAT_EQ(kart->getWorldTransform()->col[3].x, expected.x);
    EXPECT_FLOAT_EQ(kart->getWorldTransform()->col[3].z, expected.z);
    EXPECT_EQ(visible.count, c.stays ? 0 : 1);
    EXPECT_EQ(resets.count, c.stays ? 1 : 0) << "a respawn is silent";
    EXPECT_EQ(kart->getProgress().getLap(), 0);
    EXPECT_EQ(kart->getProgress().currentVolume, nullptr);
  }
  setCurrentRaceModeIndex(0);
  RaceModeTable::reset();
}

class KartRacePositionTest : public KartTestWorld {
protected:
  void SetUp() override {
    KartTestWorld::SetUp();
    spawnFrozenGridOnRing(kVolumes, kLap);  // the standings come from the reports below alone
  }

  // Every kart at its race distance (laps of kLap and a remainder), then one ranking.
  void report(const float (&distances)[kGridKarts], float time = 1.0f) {
    for (int i = 0; i < kGridKarts; ++i) {
      const int32_t lap = static_cast<int32_t>(distances[i] / kLap);
      const float along = distances[i] - kLap * static_cast<float>(lap);
      karts[i]->getRacePosition().applyProgress(time, lap, 0, along, 0);
      karts[i]->getProgress().lapDistance = along;  // the kart's own progress agrees
      karts[i]->getRacePosition().updateEstimate();
    }
    rank();
  }
  void rank() {
    for (Kart* kart : karts) kart->getRacePosition().updateRanking();
  }
};

// Distance ranks; on equal distance the higher kart index is ahead; eliminated karts are behind
// everyone whatever their distance.
TEST_F(KartRacePositionTest, KartsRankByDistanceIndexAndElimination) {
  struct Case {
    const char* name;
    float distances[kGridKarts];
    int eliminated;  // kart index, -1 none
    int32_t positions[kGridKarts];
  };
  const Case cases[] = {
      {"by distance", {10.0f, 30.0f, 20.0f, 0.0f}, -1, {2, 0, 1, 3}},
      {"equal distances", {10.0f, 10.0f, 0.0f, 0.0f}, -1, {1, 0, 3, 2}},
      {"eliminated leader", {10.0f, 400.0f, 20.0f, 0.0f}, 1, {1, 3, 0, 2}},
      {"laps count", {490.0f, 30.0f, 520.0f, 0.0f}, -1, {1, 2, 0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < kGridKarts; ++i) karts[i]->getProgress().eliminated = i == c.eliminated ? 1 : 0;
    report(c.distances);
    for (int i = 0; i < kGridKarts; ++i) {
      EXPECT_EQ(karts[i]->getRacePosition().position, c.positions[i]) << "kart " << i;
      EXPECT_EQ(karts[i]->getRacePosition().estimatedPosition, c.positions[i]) << "kart " << i;
    }
  }
}

// A lap and a little ahead laps the other kart once; the next time needs another whole lap.
TEST_F(KartRacePositionTest, LappingCountsOncePerLap) {
  KartEventCount lapped(*bus, "OPPONENTLAPPED");
  struct Step {
    float leader;
    float other;
    uint32_t count;
  };
  const Step steps[] = {
      {kLap + 4.0f, 5.0f, 0},          // not a whole lap ahead
      {kLap + 10.0f, 5.0f, 1},         // a lap and a little
      {kLap + 20.0f, 5.0f, 1},         // still the same lap over it
      {2 * kLap + 4.0f, 5.0f, 1},      // short of the second
      {2 * kLap + 10.0f, 5.0f, 2},     // the second
  };
  for (const Step& step : steps) {
    report({step.leader, step.other, 0.0f, 0.0f});
    rank();  // ranking again changes nothing
    EXPECT_EQ(karts[0]->getRacePosition().lappedCount[1], step.count) << step.leader;
    uint32_t total = 0;  // one message for each count, over every pair
    for (Kart* kart : karts)
      for (uint32_t n : kart->getRacePosition().lappedCount) total += n;
    EXPECT_EQ(lapped.count, static_cast<int>(total)) << step.leader;
  }
}

// Older reports are dropped; the lap event goes out only for a new highest lap, while any lap
// below it still asks for the standings.
TEST_F(KartRacePositionTest, ReportsAreOrderedAndLapsAnnouncedOnce) {
  KartEventCount laps(*bus, "RACE_EVENT_LAP_COUNT_CHANGED", 0);
  KartRacePosition& p = karts[0]->getRacePosition();
  p.applyProgress(2.0f, 2, 0, 10.0f, 1);
  EXPECT_EQ(laps.count, 1);
  EXPECT_FLOAT_EQ(p.raceDistance, 2 * kLap + 10.0f);
  p.applyProgress(1.0f, 5, 0, 10.0f, 1);
  EXPECT_EQ(p.getLap(), 2) << "a stale report is dropped";
  p.standingsRequested = 0;
  p.applyProgress(3.0f, 1, 1, 480.0f, 7);
  EXPECT_EQ(laps.count, 1);
  EXPECT_EQ(p.getLap(), 1);
  EXPECT_EQ(p.getLapPending(), 1);
  EXPECT_EQ(p.standingsRequested, 1);
  EXPECT_EQ(p.getCurrentVolume(), karts[0]->getProgress().trackSpace->findVolume(0, 0, 7));
}

// Moving up past a kart tells of the overtake once; a client ranks only by the host's standings.
TEST_F(KartRacePositionTest, OvertakesAndClientStandings) {
  KartEventCount overtakes(*bus, "OVERTAKEOPPONENT");
  KartEventCount changes(*bus, "TRACKPOSITIONCHANGED", 1);
  report({kLap + 10.0f, kLap + 20.0f, 0.0f, 1.0f});
  for (Kart* kart : karts) kart->getRacePosition().checkOvertakes();
  EXPECT_EQ(overtakes.count, 0);
  report({kLap + 30.0f, kLap + 20.0f, 0.0f, 1.0f}, 2.0f);
  for (Kart* kart : karts) kart->getRacePosition().checkOvertakes();
  EXPECT_EQ(overtakes.count, 1);
  report({kLap + 31.0f, kLap + 21.0f, 0.0f, 1.0f}, 3.0f);
  for (Kart* kart : karts) kart->getRacePosition().checkOvertakes();
  EXPECT_EQ(overtakes.count, 1);

  KartRacePosition& client = karts[3]->getRacePosition();
  client.networkClient = true;
  client.applyStandings(4.0f, 0, 0, 0, 50.0f, 0);
  EXPECT_EQ(client.position, 0);
  const int before = changes.count;
  report({kLap + 31.0f, kLap + 21.0f, 0.0f, 1.0f}, 5.0f);
  EXPECT_EQ(client.position, 0) << "only the host's standings move it";
  EXPECT_EQ(client.estimatedPosition, 2) << "the estimate follows the kart";
  client.applyStandings(4.5f, 1, 0, 0, 50.0f, 0);
  EXPECT_EQ(client.position, 0) << "stale standings are dropped";
  client.applyStandings(6.0f, 3, 0, 0, 1.0f, 0);
  EXPECT_EQ(client.position, 3);
  EXPECT_EQ(changes.count, before + 1);
  EXPECT_EQ(changes.flag, 3u);
}

// The kart log tells each new lap with its distance, each change of position, and at the end the
// standings in position order.
TEST_F(KartRacePositionTest, TheLogTellsLapsPositionsAndStandings) {
  KtCaptureLog log;
  report({10.0f, 30.0f, 20.0f, 0.0f});
  report({kLap + 40.0f, 30.0f, 20.0f, 0.0f}, 2.0f);
  KartRacePosition::logStandings();
  EXPECT_TRUE(log.contains("Kart 0: lap 1, lap distance 40.0 m")) << log.text();
  EXPECT_TRUE(log.contains("Kart 0: position 1 (was 3)")) << log.text();
  const std::string text = log.text();
  const size_t standings = text.find("Standings of 4 karts:");
  ASSERT_NE(standings, std::string::npos);
  const size_t first = text.find("1. kart 0: lap 1, lap distance 40.0 m", standings);
  const size_t last = text.find("4. kart 3: lap 0, lap distance 0.0 m", standings);
  EXPECT_NE(first, std::string::npos);
  EXPECT_NE(last, std::string::npos);
  EXPECT_LT(first, last);
}

// A kart whose index lies past the lap table is skipped, with a log line.
TEST_F(KartRacePositionTest, KartIndicesPastTheTablesAreSkipped) {
  const int32_t saved = karts[1]->getIndex();
  karts[1]->setIndex(KartRacePosition::kMaxKarts);
  KtCaptureLog log;
  report({3 * kLap, 1.0f, 0.0f, 0.0f});
  EXPECT_TRUE(log.contains("outside the lap table"));
  EXPECT_EQ(karts[0]->getRacePosition().lappedCount[2], 1u);
  karts[1]->setIndex(saved);
}

// On the test track as the program races it: a kart driven off the hill's outer edge falls, is
// reset, and lands on the hill's drawn road, not on the ground under it.
class KartProgressOnTheTestTrack : public KartTestWorld {
protected:
  KartProgressOnTheTestTrack() { programTrack = true; }
  void SetUp() override {
    KartTestWorld::SetUp();
    useCollisionTuning();
    useDrivingTuning();
    trackSpaces = std::make_unique<TrackSpaceSystem>();
    ASSERT_EQ(trackSpaces->create(&pool, &pool), 0);
    ASSERT_EQ(track_test::loadDocument(*trackSpaces, 0, trackFile("trackspace.xml")), 0);
    race.raceFlowState = 4;
  }
};

TEST_F(KartProgressOnTheTestTrack, AKartOffTheHillsEdgeIsResetOntoItsRoad) {
  // 10 m down the far straight, on the 6 m plateau, 2 m past the grass's outer edge.
  const float half = 0.5f * KtKartCircuit::kStraight, arc = 3.14159265f * KtKartCircuit::kRadius;
  const KtKartCircuit::Frame f = KtKartCircuit::centre(half + arc + 10.0f);
  ASSERT_EQ(f.part, 2);
  ASSERT_NEAR(f.y, 6.0f, 1e-3f);
  const float out = KtKartCircuit::kRoadHalfWidth + KtKartCircuit::kGrassWidth + 2.0f;
  Kart* kart = spawn(0, &entrants[0]);
  ASSERT_NE(kart, nullptr);
  kart->getProgress().reset();
  // On the grass first, so the kart knows its volume; then over the edge.
  for (const float side : {out - 4.0f, out}) {
    KtMatrix4 m;
    m.col[0] = {f.rx, 0.0f, f.rz, 0.0f};
    m.col[2] = {f.fx, 0.0f, f.fz, 0.0f};
    m.col[3] = {f.x + side * f.rx, f.y + 0.5f, f.z + side * f.rz, 1.0f};
    kart->reset(m, true);
    drive(1.0f / 60.0f);
  }
  bool reset = false;
  for (int i = 0; i < 600 && !(reset && kart->getProgress().resetPhase == KartProgress::kNone); ++i) {
    drive(1.0f / 60.0f);
    reset = reset || kart->getProgress().resetPhase != KartProgress::kNone;
  }
  ASSERT_TRUE(reset) << "the kart never left the track";
  ASSERT_EQ(kart->getProgress().resetPhase, KartProgress::kNone);
  const KtVector4 at = kart->getWorldTransform()->col[3];
  EXPECT_GT(at.y, f.y - 0.5f) << "reset under the hill, at (" << at.x << ", " << at.y << ", " << at.z << ")";
  EXPECT_LT(at.y, f.y + 2.0f);
  const float side = (at.x - f.x) * f.rx + (at.z - f.z) * f.rz;
  EXPECT_LT(std::fabs(side), KtKartCircuit::kRoadHalfWidth + KtKartCircuit::kGrassWidth) << "on the drawn road or grass";
  EXPECT_NE(kart->getProgress().currentVolume, nullptr);
}

// The pit lane leaves the back straight's road and rejoins it: the computer drivers see it as a
// branch of the main volume it leaves, and one that takes it moves its kart's progress onto the
// lane (whose first volumes overlap the road's) and back.
TEST_F(KartProgressOnTheTestTrack, ThePitLaneIsABranchThatADriverMovesItsKartOntoAndBack) {
  TrackSpace* space = trackSpaces->getTrackSpace(0);
  ASSERT_NE(space, nullptr);
  const TrackSpaceVolumeList* pit = space->findVolumeList(TrackSpaceVolumeList::kPitLane, 1);
  ASSERT_NE(pit, nullptr);
  ASSERT_FALSE(pit->volumes.isEmpty());
  TrackSpaceVolume* leaves = pit->volumes[0]->prev;
  ASSERT_NE(leaves, nullptr);
  ASSERT_EQ(leaves->list->type, TrackSpaceVolumeList::kMain);

  KartAIView view(system.get());
  AIBranch branches[4];
  ASSERT_EQ(view.getBranches(leaves, branches, 4), 1u);
  TrackSpaceVolume* first = branches[0].node;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->list, pit);
  EXPECT_EQ(branches[0].kind, 1);
  EXPECT_FALSE(branches[0].hasUsage);  // rated at the default
  EXPECT_EQ(view.getBranches(first, branches, 4), 0u) << "a lane's own volumes have no branches";
  EXPECT_EQ(view.getBranches(leaves->next, branches, 4), 0u);
  EXPECT_EQ(view.getBranches(leaves, branches, 0), 0u);

  Kart* kart = spawn(0, &entrants[0]);
  ASSERT_NE(kart, nullptr);
  kart->getProgress().reset();
  KtMatrix4 m = first->getStartTransform();
  m.col[3] = Utils::add(m.col[3], Utils::scale(m.col[2], 6.0f));  // 6 m into the lane's first volume
  m.col[3].y += 0.5f;
  m.col[3].w = 1.0f;
  kart->reset(m, true);
  drive(1.0f / 60.0f);
  ASSERT_NE(kart->getProgress().getCurrentVolume(), nullptr);
  EXPECT_EQ(kart->getProgress().getCurrentVolume()->list->type, TrackSpaceVolumeList::kMain) << "the road's volume holds it";

  view.setKartRoute(kart->getIndex(), first);
  drive(1.0f / 60.0f);
  EXPECT_EQ(kart->getProgress().getCurrentVolume()->list, pit);
  view.setKartRoute(kart->getIndex(), nullptr);
  EXPECT_EQ(kart->getProgress().getCurrentVolume()->list->type, TrackSpaceVolumeList::kMain);
}

} // namespace
