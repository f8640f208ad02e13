// Kart progress round a ring of eight volumes: laps and the visited share, wrong way, stuck and
// off-track resets, the reset phases and the kart's reset entry points.
#include "kart_test_world.h"

#include "track/track_space.h"
#include "track/track_space_volume.h"
#include "ui/utils/utils.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr float kDt = 1.0f / 30.0f;
constexpr uint32_t kVolumes = 8;
constexpr float kLap = 500.0f;

// Counts the posts of one event and keeps one 32-bit word of its payload after the kart pointer.
struct EventCount {
  EventCount(MessageSystem& bus, const char* name, uint32_t flagWord = 0) : m_word(flagWord), m_bus(bus), m_name(name) {
    EXPECT_EQ(bus.subscribe(name, &delegate), 0);
  }
  ~EventCount() { (void)m_bus.unsubscribe(delegate.hash, &delegate); }
  void onPost(MessageRecord* record) {
    ++count;
    const uint32_t at = sizeof(MessageRecord) + sizeof(void*) + 4 * m_word;
    if (record->size >= at + sizeof(flag)) std::memcpy(&flag, reinterpret_cast<uint8_t*>(record) + at, sizeof(flag));
  }
  MessageDelegate delegate{MessageDelegate::Callback::fromMember(this, &EventCount::onPost)};
  int count = 0;
  uint32_t flag = 0xFFFFFFFFu;

private:
  uint32_t m_word;
  MessageSystem& m_bus;
  std::string m_name;
};

class KartProgressTest : public KartTestWorld {
protected:
  void SetUp() override {
    KartTestWorld::SetUp();
    space = buildRing(kVolumes, kLap);
    ASSERT_NE(space, nullptr);
    ASSERT_NEAR(space->getMainLength(), kLap, 0.05f);
    kart = spawn(0, &entrants[0]);
    ASSERT_NE(kart, nullptr);
    ASSERT_EQ(kart->progress.trackSpace, space);
    kart->progress.reset();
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
    kart->worldTransform = m;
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
    kart->progress.reset();
    kart->progress.tuning.ignoreLapPercentTest = c.ignoreShare;
    for (uint32_t i : c.path) kart->progress.setVolume(volume(i), 0);
    EXPECT_EQ(kart->progress.getLap(), c.lap);
    EXPECT_EQ(kart->progress.lapPending, c.pending);
  }
}

// Driving round the ring through the update: distances follow the kart and the lap is counted.
TEST_F(KartProgressTest, DrivingRoundTheRingCountsALapAndItsDistances) {
  for (uint32_t lap = 0; lap < 2; ++lap)
    for (uint32_t i = 0; i < kVolumes; ++i) {
      place(i, 0.5f);
      kart->update(kDt);
      EXPECT_EQ(kart->progress.currentVolume, volume(i));
      EXPECT_NEAR(kart->progress.lapDistance, volume(i)->startDistance + 0.5f * volume(i)->length, 0.5f);
      EXPECT_NEAR(kart->progress.raceDistance, kLap * static_cast<float>(lap) + kart->progress.lapDistance, 0.5f);
    }
  place(0, 0.5f);
  kart->update(kDt);
  EXPECT_EQ(kart->progress.getLap(), 2);
  EXPECT_EQ(kart->progress.resetPhase, KartProgress::kNone);
}

// Facing backwards shows the message; only moving backwards reports "WRONGWAY"; staying in the
// bad state past its time starts a reset.
TEST_F(KartProgressTest, WrongWayIsShownReportedAndReset) {
  kart->progress.tuning.badStateResetTime = 1.0f;
  EventCount screen(*bus, "OSDONSCREENMESSAGE", 1);
  EventCount wrongWay(*bus, "WRONGWAY");
  place(3, 0.8f, true);
  for (int i = 0; i < 20; ++i) kart->update(kDt);  // standing still, facing back
  EXPECT_EQ(kart->progress.wrongWayShown, 1);
  EXPECT_EQ(screen.count, 1);
  EXPECT_EQ(screen.flag, 1u);
  EXPECT_EQ(wrongWay.count, 0) << "a standing kart goes no way";
  EXPECT_EQ(kart->progress.resetPhase, KartProgress::kNone);

  // Driving backwards at 5 m/s: reported, then reset once the bad state outlasts its time.
  kart->handling.velocity = Utils::scale(kart->worldTransform.col[2], 5.0f);
  for (int i = 0; i < 30 && kart->progress.resetPhase == KartProgress::kNone; ++i) {
    kart->worldTransform.col[3] = Utils::add(kart->worldTransform.col[3], Utils::scale(kart->worldTransform.col[2], 5.0f * kDt));
    kart->worldTransform.col[3].w = 1.0f;
    kart->update(kDt);
  }
  EXPECT_EQ(wrongWay.count, 1);
  EXPECT_EQ(wrongWay.flag, 1u);
  EXPECT_EQ(kart->progress.resetPhase, KartProgress::kGhosted);

  // Turned round: the message goes.
  kart->progress.reset();
  place(3, 0.5f);
  kart->update(kDt);
  EXPECT_EQ(kart->progress.wrongWayShown, 0);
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
    kart->progress.reset();
    kart->progress.tuning.stuckResetTime = 0.8f;  // a sample every 0.1 s
    kart->progress.tuning.stuckDistanceThreshold = 1.0f;
    kart->progress.tuning.resetGhostedTime = 10.0f;  // the reset stays in its first phase
    kart->raceStarted = true;
    kart->handling.throttleInput = c.throttle;
    place(2, 0.1f);
    for (int i = 0; i < 45; ++i) {  // 1.5 s: more than eight samples
      kart->worldTransform.col[3] = Utils::add(kart->worldTransform.col[3], Utils::scale(kart->worldTransform.col[2], c.stepPerFrame));
      kart->worldTransform.col[3].w = 1.0f;
      kart->update(kDt);
    }
    EXPECT_EQ(kart->progress.resetPhase == KartProgress::kGhosted, c.reset);
  }
}

// Leaving every volume resets at the last one; the reset point stays on the track.
TEST_F(KartProgressTest, LeavingTheTrackResetsAtTheLastVolume) {
  kart->progress.tuning.resetWidthOffset = 2.0f;
  place(5, 0.5f);
  kart->update(kDt);
  kart->worldTransform.col[3].y += 100.0f;
  kart->update(kDt);
  EXPECT_EQ(kart->progress.currentVolume, nullptr);
  ASSERT_EQ(kart->progress.resetPhase, KartProgress::kGhosted);
  // Outside every volume the lap distance reads 0, so the kart stands at the volume's start, on
  // the nearer side 2 m inside the track's edge.
  const KtMatrix4& start = volume(5)->getStartTransform();
  const KtVector4 offset = Utils::sub(kart->progress.resetTransform.col[3], start.col[3]);
  EXPECT_NEAR(Utils::dot(offset, start.col[2]), 0.0f, 0.01f);
  EXPECT_NEAR(std::fabs(Utils::dot(offset, start.col[0])), 6.0f, 0.01f);
}

// Within one reset sequence the fourth reset in the same route moves on to the next volume that
// allows resets.
TEST_F(KartProgressTest, RepeatedResetsMoveOnOneResettableVolume) {
  struct Case {
    const char* name;
    bool noResetOnNext;
    uint32_t landing;
  };
  const Case cases[] = {{"next volume allows resets", false, 4}, {"next volume forbids them", true, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    volume(4)->setFlag(0, c.noResetOnNext ? 1 : 0);
    kart->progress.reset();
    place(3, 0.5f);
    kart->update(kDt);
    for (int i = 1; i <= 4; ++i) {
      kart->progress.requestReset(nullptr, 0);
      const uint32_t expected = i < 4 ? 3u : c.landing;
      EXPECT_EQ(space->findVolumeAt(kart->progress.resetTransform.col[3], nullptr, 1), volume(expected)) << "reset " << i;
    }
  }
}

// The phases run their times and end with the kart at the reset point, heard once.
TEST_F(KartProgressTest, ResetPhasesTeleportTheKart) {
  KartProgressTuning& t = kart->progress.tuning;
  t.resetGhostedTime = 0.1f, t.resetFadeOutTime = 0.1f, t.resetInvincibilityTime = 0.2f;
  EventCount resets(*bus, "KARTRESETTRIGGERED");
  EventCount fades(*bus, "SCREENFADE");
  place(6, 0.5f);
  kart->update(kDt);
  const int32_t counter = kart->getResetCounter();
  kart->progress.requestReset(volume(2), 0);
  const KtVector4 target = kart->progress.resetTransform.col[3];
  std::vector<int32_t> phases;
  for (int i = 0; i < 30; ++i) {
    kart->update(kDt);
    if (phases.empty() || phases.back() != kart->progress.resetPhase) phases.push_back(kart->progress.resetPhase);
  }
  EXPECT_EQ(phases, (std::vector<int32_t>{1, 2, 3, 4, 0}));
  EXPECT_EQ(resets.count, 1);
  EXPECT_EQ(fades.count, 2);
  EXPECT_EQ(kart->getResetCounter(), (counter + 1) % 4);
  EXPECT_NEAR(kart->worldTransform.col[3].x, target.x, 1e-4f);
  EXPECT_NEAR(kart->worldTransform.col[3].z, target.z, 1e-4f);
  EXPECT_NE(kart->progress.currentVolume, nullptr) << "found again on the teleport's frame";
}

// A reset request with no volume at all leaves the phase alone.
TEST_F(KartProgressTest, ResetWithoutAnyVolumeDoesNothing) {
  kart->worldTransform.col[3] = {0.0f, 500.0f, 0.0f, 1.0f};
  kart->progress.requestReset(nullptr, 0);
  EXPECT_EQ(kart->progress.resetPhase, KartProgress::kNone);
}

// Silent resets post nothing; four resets bring the counter back.
TEST_F(KartProgressTest, KartResetIsHeardUnlessSilentAndCountsToFour) {
  EventCount resets(*bus, "KARTRESETTRIGGERED");
  const int32_t start = kart->getResetCounter();
  const KtMatrix4 at = kart->worldTransform;
  kart->reset(at, true);
  EXPECT_EQ(resets.count, 0);
  kart->reset(at, false);
  EXPECT_EQ(resets.count, 1);
  kart->reset(at, true);
  kart->reset(at, true);
  EXPECT_EQ(kart->getResetCounter(), start);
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
    kart->reset(kart->resetTransform, true);
    kart->resetOnTrack(nullptr, c.distance, c.lane);
    KtMatrix4 centre;
    ASSERT_EQ(space->getTransformAtDistance(centre, c.along, nullptr), 1);
    // 3 m out along the lane's side of the volume there, and 0.1 m up.
    KtVector4 side = space->findVolumeAtDistance(c.along, nullptr)->getTrackSidePlane(c.lane);
    side.w = 0.0f;
    const KtVector4 expected = Utils::add(centre.col[3], Utils::scale(Utils::normalise(side), 3.0f));
    EXPECT_NEAR(kart->worldTransform.col[3].x, expected.x, 0.01f);
    EXPECT_NEAR(kart->worldTransform.col[3].y, expected.y + 0.1f, 0.01f);
    EXPECT_NEAR(kart->worldTransform.col[3].z, expected.z, 0.01f);
    const float lateral = Utils::dot(Utils::sub(kart->worldTransform.col[3], centre.col[3]), centre.col[0]);
    EXPECT_EQ(lateral < 0.0f, c.lane == 1) << "lane 0 is the positive side";
    EXPECT_EQ(kart->progress.getLap(), 0);
    EXPECT_NE(kart->progress.getMainVolume(), nullptr);
  }
}

} // namespace
