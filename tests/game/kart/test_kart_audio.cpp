// Kart audio on the recorded call log of the game's sound-event player: the boost whoosh and its
// level cues, the router switching an opponent's engine by its distance to the nearest listener,
// the landing sound, the pick-up chain, the kart-to-kart sound and the rain cue.
#include "kart_test_world.h"

#include "camera_audio/audio/audio_event_player.h"
#include "camera_audio/audio/audio_viewport_router.h"
#include "framework/gamevalues/game_value.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {
// Drives a kart's audio or the viewport router and then reads the sound player's call log, so the
// checks are on event numbers, parameters and target objects, not on sound. The first fixture sets
// the spike tuning, spawns a kart and empties the log; its helpers filter the log by call type and
// object. Tests of the router also register entrants with EntrantIterator, whose order decides
// what the router sees, and take them off again at the end. A second fixture drives the kart with
// pedals to check what the handling sends to the engine sound.
class KartAudioTest : public KartTestWorld {
protected:
  // The tuning is published before the spawn, so it is in place when the kart is created. The log
  // is emptied last, which keeps the calls made by spawning out of a test's counts.
  void SetUp() override {
    KartTestWorld::SetUp();
    setValue("_kart.Common_0.audio.KG_audioOverdriveRPMSpike", "3000.0");
    setValue("_kart.Common_0.audio.KG_audioOverdriveRPMSpikeLength", "0.4");
    setValue("_kart.Common_0.audio.KG_audioOverdriveRPMSpikeMidPoint", "0.2");
    publishValues();
    race.raceFlowState = 4;
    kart = spawn(0, &entrants[0]);
    ASSERT_NE(kart, nullptr);
    player.clearCalls();
  }
  // The first event of every table-event post since the last clear, on object (any when null
  // is not asked for: pass anyObject).
  std::vector<int32_t> posts(const AudioSoundObject* object = nullptr, bool anyObject = true) const {
    // With the default arguments every post counts. The object is compared only when anyObject is
    // false, so posts(nullptr, false) selects the posts made without a sound object.
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < player.getCallCount(); ++i) {
      const AudioEventPlayer::Record* r = player.getCall(i);
      if (r != nullptr && r->call == AudioEventPlayer::Call::Post && (anyObject || r->object == object)) out.push_back(r->events[0]);
    }
    return out;
  }
  // Counts how often one parameter was sent to one object, whatever the value. A null object
  // matches only calls that have none.
  int parameterCalls(const AudioSoundObject* object, int32_t index) const {
    int n = 0;
    for (uint32_t i = 0; i < player.getCallCount(); ++i)
      if (const AudioEventPlayer::Record* r = player.getCall(i);
          r != nullptr && r->call == AudioEventPlayer::Call::Parameter && r->object == object && r->index == index)
        ++n;
    return n;
  }

  // The declaration order matters: the reference and the router below are both initialised from
  // this member, and the router is destroyed before it.
  ActiveAudioPlayer audio;
  AudioEventPlayer& player = audio.player;
  AudioViewportRouter router{player};
  Kart* kart = nullptr;
};

TEST_F(KartAudioTest, TheKartNamesItsSoundObjectsAfterItsEntrant) {
  ASSERT_NE(kart->getAudio().primarySound, nullptr);
  ASSERT_NE(kart->getAudio().secondarySound, nullptr);
  EXPECT_STREQ(kart->getAudio().primarySound->name, "Kart_100_primary");
  EXPECT_STREQ(kart->getAudio().secondarySound->name, "Kart_100_secondary");
  EXPECT_EQ(kart->getAudio().teleportSound, nullptr);  // made on first use
  // Removing the kart must give back both of its sound objects; a leftover would keep the live
  // count above 0.
  remove(kart);
  EXPECT_EQ(player.liveObjects(), 0u);
}

TEST_F(KartAudioTest, BoostWhooshPostsStartOnceThenOnlyLevelCues) {
  struct Case {
    const char* name;
    bool playing;      // the whoosh plays before the call
    int32_t level;     // -1: endBoost instead
    std::vector<int32_t> expected;
    bool spike;
  };
  // Events 161 and 178 start the whoosh, 162 and 179 end it. The level cue is not 165 plus the
  // level: level 0 posts 165, level 2 posts 166 and level 3 posts 167.
  const Case cases[] = {
      {"start at level 2", false, 2, {161, 178, 166}, false},
      {"level 3 while playing: the cue only", true, 3, {167}, false},
      {"level 0 while playing", true, 0, {165}, false},
      {"an unknown level: no cue", true, 7, {}, false},
      {"end while playing", true, -1, {162, 179}, true},
      {"end without a whoosh: nothing, no spike", false, -1, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kart->getAudio().stop();
    kart->getAudio().start();  // the engine runs: a spike could start
    // The flags are written directly to fake the state before the call. A whoosh that is not
    // playing is marked as fading, so the first case has to post the start events again.
    kart->getAudio().boostSoundOn = c.playing;
    kart->getAudio().boostSoundFading = !c.playing;
    // Ending the whoosh in one case raises this flag, and the next case expects it down, so it is
    // cleared for each case.
    kart->getAudio().engine.spikeActive = false;
    player.clearCalls();
    // A negative level selects endBoost, so the cast to unsigned only sees levels from 0 up.
    if (c.level >= 0) {
      kart->getAudio().setBoostLevel(static_cast<uint32_t>(c.level));
      EXPECT_TRUE(kart->getAudio().boostSoundOn);
    } else {
      kart->getAudio().endBoost();
      EXPECT_FALSE(kart->getAudio().boostSoundOn);
    }
    EXPECT_EQ(posts(), c.expected);
    EXPECT_EQ(kart->getAudio().engine.spikeActive, c.spike);
  }
}

TEST_F(KartAudioTest, AnRpmSpikeWithoutAFallSendsFiniteRevsAndEnds) {
  const struct Case {
    const char* name;
    // The fall lasts length minus midpoint: 0, 0, -0.1 and 0.2 s for the four cases. Dividing by
    // the first three would give an infinite, undefined or negative slope, hence the check for
    // finite revs.
    float length, midpoint;
  } cases[] = {
      {"a class without the spike's tuning: both 0", 0.0f, 0.0f},
      {"length at the midpoint", 0.2f, 0.2f},
      {"length short of the midpoint", 0.1f, 0.2f},
      {"a spike that rises and falls", 0.4f, 0.2f},
  };
  constexpr float kRpm = 5000.0f, kSpike = 3000.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kart->getAudio().stop();
    kart->getAudio().start();
    ASSERT_TRUE(kart->getAudio().engine.started);
    kart->getAudio().engine.rpm = kRpm;
    kart->getAudio().engine.startRpmSpike(kSpike, c.length, c.midpoint);
    player.clearCalls();
    // Thirty frames of 1/60 s make 0.5 s, longer than the longest spike of 0.4 s, so each case
    // must have ended by then.
    for (int i = 0; i < 30; ++i) kart->getAudio().engine.update(1.0f / 60.0f);
    std::vector<float> revs;
    for (uint32_t i = 0; i < player.getCallCount(); ++i)
      if (const AudioEventPlayer::Record* r = player.getCall(i);
          r->call == AudioEventPlayer::Call::Parameter && r->index == 0 && r->object == kart->getAudio().primarySound)
        revs.push_back(r->value);
    ASSERT_EQ(revs.size(), 30u);
    for (float v : revs) {
      ASSERT_TRUE(std::isfinite(v)) << v;
      // The spike may add at most its own height, so no value sent exceeds 5000 + 3000 = 8000.
      EXPECT_LE(v, kRpm + kSpike);
    }
    EXPECT_FALSE(kart->getAudio().engine.spikeActive);
    // The last value sent is the plain engine speed again, so nothing of the spike is left in it.
    EXPECT_FLOAT_EQ(revs.back(), kRpm);
  }
}

TEST_F(KartAudioTest, TheRouterKeepsAnOpponentBelow200MetresAndDropsItAt200) {
  // Karts with bodies, so that they can be placed.
  remove(kart);
  // The driving tuning has to be there before the karts are created, which is why the fixture's
  // kart is removed and spawned again.
  useDrivingTuning();
  kart = spawn(0, &entrants[0]);
  Kart* opponent = spawn(1, &entrants[1]);
  ASSERT_NE(kart, nullptr);
  ASSERT_NE(opponent, nullptr);
  const KtVector4 base = opponent->getPhysics().getTransform().col[3];
  entrants[0].viewportMask = 1;  // the player's view: always on
  // The opponent comes first: before the first local kart it sees no listener and stays on.
  EntrantIterator::add(&entrants[1]);
  EntrantIterator::add(&entrants[0]);
  opponent->getAudio().start();  // the race started its engine
  // Moves the local kart, the listener, and leaves the opponent where it is. Both share x and y,
  // so the offset along z is exactly the distance between them.
  auto place = [&](float z) {
    KtMatrix4 at = kart->getPhysics().getTransform();
    at.col[3] = KtVector4{base.x, base.y, base.z + z, 1.0f};
    kart->getPhysics().setTransform(at);
  };
  struct Case {
    float distance;
    bool on;
  };
  // Even 200 m leaves the opponent on here. The listeners of the previous update do not carry
  // over, so an entrant visited before the local kart has nothing to be measured against.
  for (const Case& c : {Case{199.0f, true}, Case{200.0f, true}, Case{150.0f, true}}) {
    SCOPED_TRACE(c.distance);
    place(c.distance);
    router.update();
    EXPECT_EQ(opponent->getAudio().active, c.on);
  }
  // In entrant order after the local kart: 199 m on, 200 m off.
  EntrantIterator::remove(&entrants[1]);
  // Adding the opponent again puts it behind the local kart in the order, so the listener is known
  // by the time the opponent is visited.
  EntrantIterator::add(&entrants[1]);
  for (const Case& c : {Case{199.0f, true}, Case{200.0f, false}, Case{150.0f, true}}) {
    SCOPED_TRACE(c.distance);
    place(c.distance);
    player.clearCalls();
    router.update();
    // The router answers in square metres: 199 m gives 39601 and the limit of 200 m gives 40000.
    // Callers have to compare with a squared range.
    EXPECT_FLOAT_EQ(router.distanceSquaredToNearestListener(opponent->getPhysics().getTransform().col[3]), c.distance * c.distance);
    EXPECT_EQ(opponent->getAudio().active, c.on);
    EXPECT_EQ(opponent->getAudio().engine.started, c.on);
    EXPECT_EQ(router.hasEmitter(opponent->getAudio().primarySound), c.on);  // the positional loop is routed
    EXPECT_TRUE(kart->getAudio().active);
  }
  // Leaving stopped every slot's loop; coming back started the positional slot alone.
  place(300.0f);
  player.clearCalls();
  router.update();
  // The opponent was on at 150 m, so the move to 300 m is a real change and posts one stop event
  // per slot, in slot order.
  EXPECT_EQ(posts(opponent->getAudio().primarySound, false), (std::vector<int32_t>{142, 152, 154, 156, 158, 160}));
  place(10.0f);
  player.clearCalls();
  router.update();
  EXPECT_EQ(posts(opponent->getAudio().primarySound, false), (std::vector<int32_t>{159}));
  // The log is not cleared before this update, so a size that stays at 1 shows that sounds are
  // posted only when the on or off state changes.
  router.update();  // unchanged: no call
  EXPECT_EQ(posts(opponent->getAudio().primarySound, false).size(), 1u);
  // The entrant list is reached through static calls and is not part of the fixture, so entries
  // left here could show up in a later test.
  EntrantIterator::remove(&entrants[0]);
  EntrantIterator::remove(&entrants[1]);
}

TEST_F(KartAudioTest, AListenerKartThatShutsDownLeavesTheRouterAtOnce) {
  entrants[0].viewportMask = 1;
  EntrantIterator::add(&entrants[0]);
  router.update();
  ASSERT_EQ(router.listenerCount(), 1u);
  const KtVector4 somewhere{10.0f, 0.0f, 10.0f, 1.0f};
  EXPECT_GE(router.distanceSquaredToNearestListener(somewhere), 0.0f);
  // Read between updates (by a weapon's sound, say) after the kart went: no listener is left.
  kart->getAudio().shutdown();
  EXPECT_EQ(router.listenerCount(), 0u);
  // With no listener the result is -1 and not a large distance. A caller must test for it first,
  // because -1 would pass any check for being within range.
  EXPECT_EQ(router.distanceSquaredToNearestListener(somewhere), -1.0f);
  EXPECT_EQ(router.nearestViewport(somewhere), -1);
  EntrantIterator::remove(&entrants[0]);
}

TEST_F(KartAudioTest, APositionNearestToAKartShownOnlyInViewportOnePlaysTheNoViewportVariant) {
  // Bit 1 alone means the kart is shown in viewport one and not in viewport zero. It is still a
  // listener, but the viewport answer for it is -1.
  entrants[0].viewportMask = 2;
  EntrantIterator::add(&entrants[0]);
  router.update();
  const KtVector4 near{1.0f, 0.0f, 0.0f, 1.0f};
  EXPECT_EQ(router.nearestViewport(near), -1);
  // The count before the call is also the index of the next posted event, so the ids can be read
  // without clearing anything.
  const uint32_t before = player.getPostedCount();
  EXPECT_EQ(player.postEvent(50, KartAudio::kNone, 51, KartAudio::kNone, 8, 1, 2, nullptr, &near, 0, nullptr, 1), 1);
  ASSERT_EQ(player.getPostedCount(), before + 1);
  EXPECT_EQ(player.getPosted(before)->id, 1051u);
  // The router is not updated after this change, yet the next query answers 0: the mask is read
  // from the entrant at the time of the query.
  entrants[0].viewportMask = 1;
  EXPECT_EQ(router.nearestViewport(near), 0);
  EXPECT_EQ(player.postEvent(50, KartAudio::kNone, 51, KartAudio::kNone, 8, 1, 2, nullptr, &near, 0, nullptr, 1), 1);
  EXPECT_EQ(player.getPosted(before + 1)->id, 1050u);
  EntrantIterator::remove(&entrants[0]);
}

TEST_F(KartAudioTest, LandingSoundNeedsALongFlightAndAFallOrAVeryLongOne) {
  struct Case {
    float airTime;
    float drop;
    bool heard;
  };
  // The cases bracket the limits. A flight of 1.1 s is too short whatever the drop, 1.3 s needs a
  // drop of more than 1 m, with 2 m being enough, and 2.1 s is heard without any drop.
  const Case cases[] = {{1.3f, 1.0f, false}, {2.1f, 0.0f, true}, {1.3f, 2.0f, true}, {1.1f, 5.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.airTime);
    player.clearCalls();
    kart->getPhysics().inAir = 1;
    // One update with the whole air time as its step stands for the flight and records the height
    // of 10. The grounded update after it supplies the landing height, 10 minus the drop.
    kart->getAudio().surface.update(KtVector4{0.0f, 10.0f, 0.0f, 0.0f}, c.airTime);
    kart->getPhysics().inAir = 0;
    kart->getAudio().surface.update(KtVector4{0.0f, 10.0f - c.drop, 0.0f, 0.0f}, 1.0f / 60.0f);
    const std::vector<int32_t> p = posts();
    EXPECT_EQ(std::count(p.begin(), p.end(), 91), c.heard ? 1 : 0);
    // The air time goes back to 0 on landing whether or not the sound was heard, so short hops do
    // not add up to a long flight.
    EXPECT_EQ(kart->getAudio().surface.airTime, 0.0f);
  }
}

TEST_F(KartAudioTest, PickupChainStepsUpWithinASecondAndRestartsAfterAGap) {
  const std::vector<float> gaps = {5.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.9f};
  // Ten pick-ups climb from 130 to 139 and an eleventh stays at 139. A gap of exactly 1.0 s
  // already restarts at 130, while 0.9 s continues to 131.
  const std::vector<int32_t> expected = {130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 139, 130, 131};
  std::vector<int32_t> heard;
  for (float gap : gaps) {
    // The gap is added to what the timer holds, so the expected steps only come out if each
    // pick-up sets the timer back to 0.
    kart->getAudio().pickupChainTimer += gap;  // the time the audio's frames would have counted
    player.clearCalls();
    kart->getAudio().playPickupChain();
    for (int32_t e : posts(nullptr, false)) heard.push_back(e);
  }
  EXPECT_EQ(heard, expected);
}

TEST_F(KartAudioTest, KartToKartSoundGoesOnTheOtherKartOncePerHalfSecondNeverUnderTailwind) {
  Kart* other = spawn(1, &entrants[1]);
  ASSERT_NE(other, nullptr);
  struct Case {
    const char* name;
    float since;  // seconds since the last collision sound
    bool mineTailwind, otherTailwind;
    bool heard;
  };
  const Case cases[] = {
      {"first touch", 1.0f, false, false, true},
      {"again within 0.5 s", 0.3f, false, false, false},
      {"after 0.6 s", 0.6f, false, false, true},
      {"this kart under Tailwind", 0.6f, true, false, false},
      {"the other under Tailwind", 0.6f, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kart->getAudio().kartCollisionSoundTimer = c.since;
    kart->getTailwindEffect().active = c.mineTailwind;
    other->getTailwindEffect().active = c.otherTailwind;
    player.clearCalls();
    kart->getAudio().playKartCollision(other);
    EXPECT_EQ(posts(other->getAudio().primarySound, false), c.heard ? std::vector<int32_t>{144} : std::vector<int32_t>{});
    EXPECT_TRUE(posts(kart->getAudio().primarySound, false).empty());
    // The intensity depends on the time alone: under Tailwind it is still sent to the other kart
    // although no event is posted.
    EXPECT_EQ(parameterCalls(other->getAudio().primarySound, 1), c.since > 0.5f ? 1 : 0);  // the intensity, even when silent
    // Each touch restarts the timer, even a silent one. Karts that keep rubbing therefore stay
    // quiet until 0.5 s pass without contact.
    EXPECT_EQ(kart->getAudio().kartCollisionSoundTimer, 0.0f);
  }
  kart->getTailwindEffect().active = other->getTailwindEffect().active = false;
}

TEST_F(KartAudioTest, OnlyKartZeroPlaysTheRainCueEveryTenSeconds) {
  Kart* other = spawn(1, &entrants[1]);
  ASSERT_NE(other, nullptr);
  MessageRecord start;
  bus->post(&start, "WETWEATHERSTART", sizeof(start));
  ASSERT_TRUE(kart->getAudio().surface.wet);
  player.clearCalls();
  for (int i = 0; i < 10; ++i) {
    // Steps of a whole second add up to exactly 10 with no rounding, so the cue falls due once
    // within the loop.
    kart->getAudio().surface.update(KtVector4{}, 1.0f);
    other->getAudio().surface.update(KtVector4{}, 1.0f);
  }
  const std::vector<int32_t> mine = posts(kart->getAudio().primarySound, false), theirs = posts(other->getAudio().primarySound, false);
  EXPECT_EQ(std::count(mine.begin(), mine.end(), 30), 1);
  EXPECT_EQ(std::count(theirs.begin(), theirs.end(), 30), 0);
  MessageRecord end;
  bus->post(&end, "WETWEATHEREND", sizeof(end));
  EXPECT_FALSE(kart->getAudio().surface.wet);
}

// The handling feeds the engine sound each frame: revs from the drive, the load from the pedals,
// the speed, the player's rev boost and steering, and each gear change as its cue.
class KartEngineSoundTest : public KartTestWorld {
protected:
  void SetUp() override {
    KartTestWorld::SetUp();
    // Each down speed lies below its up speed, 0.1 under 0.2 and 0.4 under 0.5, which leaves a
    // band where a steady speed calls for no gear change.
    setTyped("_kart.Common_0.audio.KEA_audioAltChangeUpSpeeds", GameValueCode::kFloatList, "0.2,0.5");
    setTyped("_kart.Common_0.audio.KEA_audioAltChangeDownSpeeds", GameValueCode::kFloatList, "0.1,0.4");
    useDrivingTuning();
    race.raceFlowState = 4;
    kart = spawn(0, &entrants[0]);
    ASSERT_NE(kart, nullptr);
    // Spawning has already set up this audio, so it is shut down before initialise runs a second
    // time. The engine is started only after that.
    kart->getAudio().shutdown();
    kart->getAudio().initialise(kart);
    kart->getAudio().start();
    ASSERT_TRUE(kart->getAudio().engine.started);
    for (int i = 0; i < 30; ++i) drive(1.0f / 60.0f);
  }
  int count(AudioEventPlayer::Call call, int32_t first) const {
    int n = 0;
    for (uint32_t i = 0; i < player.getCallCount(); ++i) {
      const AudioEventPlayer::Record* r = player.getCall(i);
      // The meaning of first depends on the call: a parameter's index, or else the first event of
      // a post. The comparison is complete before the conditional picks 1 or 0. Calls on every
      // object count.
      n += r->call == call && (call == AudioEventPlayer::Call::Parameter ? r->index : r->events[0]) == first ? 1 : 0;
    }
    return n;
  }

  ActiveAudioPlayer playerKit;

  AudioEventPlayer& player = playerKit.player;
  Kart* kart = nullptr;
};

TEST_F(KartEngineSoundTest, TheHandlingFeedsRevsLoadSpeedAndGearChanges) {
  const struct Phase {
    const char* what;
    float throttle, brake;
    int frames;
    float load;       // the engine's load at the end
    int32_t cue;      // a gear-change cue posted in the phase
    // The phases run in this order on one kart: braking needs the speed gained at full throttle to
    // have gears to change down through.
    bool revsAboveIdle;
  } kPhases[] = {
      {"full throttle: up through the gears", 1.0f, 0.0f, 90, 1.0f, 183, true},
      {"braking: down through them", 0.0f, 1.0f, 90, 0.0f, 182, false},
  };
  for (const Phase& p : kPhases) {
    SCOPED_TRACE(p.what);
    pedals(kart, p.throttle, p.brake, 0.3f);
    int cues = 0, speeds = 0, steers = 0, revs = 0;
    for (int i = 0; i < p.frames; ++i) {
      player.clearCalls();  // the player keeps the last 512 calls: count a frame at a time
      drive(1.0f / 60.0f);
      cues += count(AudioEventPlayer::Call::Post, p.cue);
      speeds += count(AudioEventPlayer::Call::Parameter, 3);
      steers += count(AudioEventPlayer::Call::Parameter, 6);
      revs += count(AudioEventPlayer::Call::Parameter, 0);
    }
    EXPECT_FLOAT_EQ(kart->getAudio().engine.load, p.load);
    EXPECT_GE(cues, 1);
    EXPECT_EQ(speeds, p.frames) << "the speed every frame";
    EXPECT_EQ(steers, p.frames) << "the player's steering every frame";
    // Speed and steering are sent exactly once a frame, but the revs may be sent more than once,
    // so only a lower bound is checked.
    EXPECT_GE(revs, p.frames) << "the revs every frame";
    if (p.revsAboveIdle) {
      EXPECT_GT(kart->getAudio().engine.rpm, 1000.0f);
    }
    EXPECT_LE(kart->getAudio().engine.rpm, 18000.0f);
  }
}

} // namespace

namespace {
TEST(AudioViewportRouter, HoldsAtMost24EmittersAndAnswersAnAbsentOneWithNotFound) {
  ActiveAudioPlayer playerKit;
  AudioEventPlayer& player = playerKit.player;
  AudioViewportRouter router(player);
  AudioSoundObject* objects[25];
  for (int i = 0; i < 25; ++i) objects[i] = player.createSoundObject(("o" + std::to_string(i)).c_str(), -1, 0, 0);
  for (int i = 0; i < 24; ++i) ASSERT_EQ(router.addEmitter(objects[i], 12), 0);
  // The router is full at this point, yet adding a listed emitter succeeds: it takes no new slot,
  // so the capacity does not matter.
  EXPECT_EQ(router.addEmitter(objects[0], 12), 0);  // already listed
  EXPECT_EQ(router.addEmitter(objects[24], 12), KtErr::kNoMemory);
  EXPECT_FALSE(router.hasEmitter(objects[24]));
  EXPECT_EQ(router.removeEmitter(objects[3], 12), 0);
  EXPECT_EQ(router.removeEmitter(objects[3], 12), KtErr::kNotFound);
  // The removal freed one slot, so the object refused before now fits, and the total is 24 - 1 + 1
  // = 24.
  EXPECT_EQ(router.addEmitter(objects[24], 0), 0);
  EXPECT_EQ(router.emitterCount(), 24u);
}
} // namespace

namespace {
TEST_F(KartAudioTest, EmittersFollowTheNearestLocalKartOnlyInASplitLayout) {
  entrants[0].viewportMask = 1;
  EntrantIterator::add(&entrants[0]);
  AudioSoundObject* object = player.createSoundObject("Emitter", -1, 0, 0);
  ASSERT_EQ(router.addEmitter(object, 0), 0);
  // A record is identified by the object together with its category, so the same object can be
  // listed twice and each record is removed separately.
  ASSERT_EQ(router.addEmitter(object, 12), 0);  // another category: another record
  EXPECT_EQ(router.emitterCount(), 2u);
  router.viewportLayout = 0;
  router.update();
  EXPECT_EQ(router.emitterViewport(0), -1);  // full screen: no assignment changes
  router.viewportLayout = 2;
  router.update();
  EXPECT_EQ(router.emitterViewport(0), 0);
  EXPECT_EQ(router.emitterViewport(1), 0);
  // The only listener has left viewport zero, so the next update must take the assignment back to
  // -1 and not keep the old 0.
  entrants[0].viewportMask = 2;
  router.update();
  EXPECT_EQ(router.emitterViewport(0), -1);
  EXPECT_EQ(router.removeEmitter(object, 12), 0);
  EXPECT_EQ(router.emitterCount(), 1u);
  EntrantIterator::remove(&entrants[0]);
}
} // namespace
