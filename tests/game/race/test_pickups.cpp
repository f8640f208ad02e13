// Pick-ups on the test track: karts driving through power-up buttons, a floating and a fuel
// pick-up; who may collect, the first pick-up's lesson, respawns, the glow's ramps, the host's
// say over a collection, and the track space's lists.
#include "race_test_world.h"

#include "framework/input/device_input_context.h"
#include "framework/network/network_messaging.h"
#include "kart/kart_net_messages.h"
#include "kt_kart_circuit.h"
#include "progression/powerups/powerup_kind.h"
#include "race/pickups/pickup_component.h"
#include "race/pickups/pickup_net_messages.h"
#include "support/kt_capture_log.h"
#include "track/track_space.h"
#include "track/track_space_system.h"
#include "track/track_space_volume.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int32_t kLeftButton = 3, kMiddleButton = 4, kFloating = 6, kFuel = 7;

class PickupRace : public RaceTestWorld {
protected:
  void SetUp() override {
    RaceTestWorld::SetUp();
    if (HasFatalFailure()) return;
    useDrivingTuning();
    race.raceFlow = nullptr;  // the race runs without its flow
    race.raceFlowState = 4;
    system->raceManager = &race;
  }
  void TearDown() override {
    NetworkMessaging::install(nullptr);
    RaceTestWorld::TearDown();
  }
  PickupComponentBase* pickup(int32_t id) { return pickups->findPickup(id); }
  // A frame of the karts, the physics and the pick-ups (the race flow is left alone).
  void frame() {
    drive(kStep);
    ASSERT_EQ(pickups->update(kStep), 0);
  }
  // The kart stopped at the pick-up's place; a frame later the trigger sees it.
  void park(Kart* kart, int32_t id, float along = 0.0f) {
    KtMatrix4 at = pickup(id)->baseTransform;
    at.col[3].x += along * at.col[2].x, at.col[3].z += along * at.col[2].z;
    at.col[3].y -= 0.5f;
    kart->resetTo(at);
    pedals(kart, 0.0f, 0.0f, 0.0f);
  }
  uint32_t logCount(const KtCaptureLog& capture, const char* text) const {
    uint32_t n = 0;
    for (const KtLogLine& line : capture.lines()) n += line.text.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
};

TEST_F(PickupRace, AKartDrivingThroughAButtonTakesARolledPowerupAndTheButtonComesBack) {
  KtCaptureLog capture;
  spawnRace(7);
  Kart* kart = raceKarts[0];
  bool passed = false;
  for (int i = 0; i < 60 * 12 && !passed; ++i) {
    pedals(kart, 1.0f, 0.0f, steerToLane(*kart, -3.0f));
    frame();
    passed = kart->getPhysics().getTransform().col[3].z > 70.0f;
  }
  ASSERT_TRUE(passed) << "kart 0 reached the buttons";
  PickupComponentBase* button = pickup(kLeftButton);
  EXPECT_EQ(button->state, uint32_t(PickupComponentBase::kCollected));
  EXPECT_EQ(button->collector, kart);
  EXPECT_EQ(kart->getPowerupModule().heldKind, int32_t(kOverdrive));
  EXPECT_EQ(logCount(capture, "Pickups: kart 0 collects pick-up 3"), 1u);
  for (int i = 0; i < 60 * 3 + 2; ++i) frame();
  EXPECT_EQ(button->state, uint32_t(PickupComponentBase::kAvailable)) << "back after its three seconds";
  EXPECT_EQ(logCount(capture, "Pickups: pick-up 3 respawns"), 1u);
}

TEST_F(PickupRace, OfTwoKartsInOneButtonOnlyTheFirstCollects) {
  spawnRace(7);
  park(raceKarts[0], kMiddleButton, -0.6f);
  park(raceKarts[1], kMiddleButton, 0.6f);
  frame();
  PickupComponentBase* button = pickup(kMiddleButton);
  ASSERT_EQ(button->state, uint32_t(PickupComponentBase::kCollected));
  const int taken = (raceKarts[0]->getPowerupModule().heldKind == kOverdrive) + (raceKarts[1]->getPowerupModule().heldKind == kOverdrive);
  EXPECT_EQ(taken, 1);
  EXPECT_NE(button->collector, nullptr);
}

TEST_F(PickupRace, AFinishedOrRocketRidingKartPassesAButtonButTakesAFloatingPickupOffline) {
  spawnRace(7);
  const struct Case {
    const char* what;
    bool finished, rocket;
  } kCases[] = {{"finished", true, false}, {"riding a rocket", false, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    pickups->resetAll();
    Kart* kart = raceKarts[2];
    kart->getPowerupModule().reset();
    kart->setFinished(c.finished);
    kart->getBottleRocketEffect().active = c.rocket;
    EXPECT_FALSE(pickup(kLeftButton)->collect(*kart));
    EXPECT_EQ(pickup(kLeftButton)->state, uint32_t(PickupComponentBase::kAvailable));
    EXPECT_TRUE(pickup(kFloating)->collect(*kart));
    pickup(kFloating)->update(kStep);
    EXPECT_EQ(pickup(kFloating)->state, uint32_t(PickupComponentBase::kCollected)) << "it waits its respawn time, the first time too";
    kart->setFinished(false);
    kart->getBottleRocketEffect().active = false;
  }
}

TEST_F(PickupRace, ThePlayersFirstPickupGivesAHomingProjectileAndThePageOncePerProfile) {
  PlayerProfile profile;
  player.profile = &profile;
  spawnRace(7);
  Kart* kart = raceKarts[0];
  ASSERT_TRUE(pickup(kLeftButton)->collect(*kart));
  EXPECT_EQ(kart->getPowerupModule().heldKind, int32_t(kHomingProjectile));
  EXPECT_EQ(manager.firstEventTutorial.shownPage, FirstEventTutorial::kFirstPickupPage);
  EXPECT_TRUE(profile.tutorials.get(ProfileTutorials::kFirstWeaponPickedUp));
  EXPECT_EQ(kart->getCues().gesture, 8) << "getPickup";
  kart->getPowerupModule().reset();
  manager.firstEventTutorial.shownPage = FirstEventTutorial::kNoPage;
  pickups->resetAll();
  ASSERT_TRUE(pickup(kLeftButton)->collect(*kart));
  EXPECT_EQ(kart->getPowerupModule().heldKind, int32_t(kOverdrive)) << "every later pick-up rolls";
  EXPECT_EQ(manager.firstEventTutorial.shownPage, FirstEventTutorial::kNoPage);
  ASSERT_TRUE(pickup(kMiddleButton)->collect(*raceKarts[1]));
  EXPECT_EQ(raceKarts[1]->getPowerupModule().heldKind, int32_t(kOverdrive)) << "a computer driver rolls";
  player.profile = nullptr;
}

TEST_F(PickupRace, ResetAllMakesACollectedPickupAvailableAtOnce) {
  spawnRace(7);
  ASSERT_TRUE(pickup(kLeftButton)->collect(*raceKarts[0]));
  frame();
  pickups->resetAll();
  EXPECT_EQ(pickup(kLeftButton)->state, uint32_t(PickupComponentBase::kAvailable));
  EXPECT_EQ(pickup(kLeftButton)->collector, nullptr);
  EXPECT_FLOAT_EQ(pickup(kLeftButton)->respawnTimer, 3.0f);
}

// The button's press, the cylinder's emission and the body's glow over a collection and its
// respawn; a press time of 0 or less is taken as 0.001 s (release) and 0.01 s (press).
TEST_F(PickupRace, TheGlowFollowsItsTimersAndZeroTimesAreGuarded) {
  spawnRace(7);
  PickupTuning& t = PickupTuning::get();
  const PickupTuning kept = t;
  const struct Case {
    float release, pressed;
    float dt;
    float depressionAfterCollect;  // one frame of dt after the collection
    float depressionAfterRespawn;  // one frame of dt after the respawn
  } kCases[] = {
      {0.5f, 0.25f, 0.125f, 0.1f, 0.15f},   // half the press, three quarters of the release still to go
      {0.0f, 0.0f, 0.005f, 0.1f, 0.0f},     // press 0.01 s (half way), release 0.001 s (done)
      {-1.0f, -1.0f, 0.02f, 0.2f, 0.0f},    // both over at once
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.release);
    t.buttonOnRelease = c.release, t.buttonPressed = c.pressed, t.buttonDepression = 0.2f;
    t.cylinderPressed = 0.5f, t.cylinderActivation = 0.25f, t.cylinderMaxEmission = 2.0f, t.cylinderNormalEmission = 1.0f;
    t.cylinderActiveToNormal = 0.5f;
    PickupComponentBase* button = pickup(kLeftButton);
    button->reset();
    button->depression = 0.0f, button->emission = 1.0f;
    button->respawnTime = 10.0f * c.dt;
    ASSERT_TRUE(button->collect(*raceKarts[3]));
    button->update(c.dt);
    EXPECT_NEAR(button->depression, c.depressionAfterCollect, 1e-5f);
    EXPECT_NEAR(button->emission, 1.0f - c.dt / 0.5f, 1e-5f) << "the emission fades over the pressed time";
    button->respawnTimer = c.dt * 0.5f;
    button->update(c.dt);
    ASSERT_EQ(button->state, uint32_t(PickupComponentBase::kAvailable));
    EXPECT_EQ(button->settled, 0) << "ramping up again";
    button->update(c.dt);
    EXPECT_NEAR(button->depression, c.depressionAfterRespawn, 1e-5f);
    const float e = std::fmin(1.0f, c.dt / 0.25f);
    EXPECT_NEAR(button->emission, button->emissionStart * (1.0f - e) + e * 2.0f, 1e-5f) << "towards the maximum";
  }
  t = kept;
}

TEST_F(PickupRace, AnActivePickupIsListedInTheTrackSpaceUntilItGoes) {
  buildCircuitRoute();
  spawnRace(7);
  TrackSpace& space = *trackSpaces->getTrackSpace(0);
  const auto listed = [&space](const RaceTrackObject* object) {
    uint32_t n = 0;
    for (TrackSpaceVolumeList* route : space.routes)
      for (TrackSpaceVolume* volume : route->volumes)
        for (uint32_t i = 0; i < volume->pickups.count(); ++i) n += volume->pickups[i] == object ? 1 : 0;
    return n;
  };
  PickupComponentBase* button = pickup(kLeftButton);
  EXPECT_EQ(listed(&button->trackObject), 1u);
  ASSERT_EQ(button->deactivate(), 0);
  EXPECT_EQ(listed(&button->trackObject), 0u);
  EXPECT_EQ(pickups->findPickup(kLeftButton), nullptr);
  ASSERT_EQ(button->activate(), 0);
}

// A client asks the host and gives itself nothing; the host's decision, sent to every peer, gives
// the power-up where the kart is driven.
TEST_F(PickupRace, TheHostDecidesEveryCollection) {
  LoopbackNetworkHub hub(1);
  NetworkMessaging host(&hub, 1), client(&hub, 2);
  spawnRace(7);
  Kart* kart = raceKarts[0];
  kart->getEntrant()->peerId = 2;
  NetworkMessaging::install(&client);
  pickups->setNetwork(&client);
  park(kart, kMiddleButton);
  frame();
  EXPECT_EQ(pickup(kMiddleButton)->state, uint32_t(PickupComponentBase::kAvailable)) << "the client waits for the host";
  EXPECT_EQ(kart->getPowerupModule().heldKind, int32_t(kPowerupNone));
  ASSERT_EQ(netSendsSince(NetSendLog::get().count - 1), std::vector<int32_t>{PickupNetMessage::kCollect});

  // what the host heard, handled by the host's view: the kart is the client's
  NetworkMessaging::install(&host);
  pickups->setNetwork(&host);
  kart->setLocal(false);
  PickupNetMessage request(PickupNetMessage::kCollect);
  request.kartIndex = KartNetMessages::getKartNetIndex(kart);
  request.placementId = kMiddleButton;
  NetworkMessage heard{PickupNetMessage::kCollect, 3, PickupNetMessages::encode(request)};
  {
    KtCaptureLog capture;
    host.router().dispatch(heard);
    EXPECT_EQ(pickup(kMiddleButton)->state, uint32_t(PickupComponentBase::kAvailable)) << "peer 3 does not drive kart 0";
    EXPECT_EQ(logCount(capture, "refused"), 1u);
  }
  heard.sender = 2;
  host.router().dispatch(heard);
  EXPECT_EQ(pickup(kMiddleButton)->state, uint32_t(PickupComponentBase::kCollected));
  EXPECT_EQ(kart->getPowerupModule().heldKind, int32_t(kPowerupNone)) << "the host does not drive the kart";
  EXPECT_EQ(NetSendLog::get().last()->message.id, PickupNetMessage::kCollect) << "to every peer";

  // the client hears the decision and gives the power-up to its kart
  NetworkMessaging::install(&client);
  pickups->setNetwork(&client);
  kart->setLocal(true);
  pickups->resetAll();
  heard.sender = 1;
  client.router().dispatch(heard);
  EXPECT_EQ(pickup(kMiddleButton)->state, uint32_t(PickupComponentBase::kCollected));
  EXPECT_EQ(kart->getPowerupModule().heldKind, int32_t(kOverdrive));
}

// Messages naming no racing kart or no placed pick-up are dropped with a line.
TEST_F(PickupRace, MessagesNamingUnknownKartsOrPickupsAreIgnored) {
  spawnRace(7);
  const struct Case {
    uint32_t id, kart;
    int32_t placement;
    const char* line;
  } kCases[] = {
      {PickupNetMessage::kCollect, 11, kLeftButton, "which is not racing"},
      {PickupNetMessage::kCollect, 0, 999, "which is not placed"},
      {PickupNetMessage::kRelease, 0, -1, "which is not placed"},
      {PickupNetMessage::kPitRepair, 11, 0, "which is not racing"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    KtCaptureLog capture;
    PickupNetMessage message(c.id);
    message.kartIndex = c.kart;
    message.placementId = c.placement;
    NetworkMessaging::get().router().dispatch(NetworkMessage{c.id, 0, PickupNetMessages::encode(message)});
    EXPECT_EQ(logCount(capture, c.line), 1u);
    for (uint32_t i = 0; i < pickups->getPickupCount(); ++i)
      EXPECT_EQ(pickups->getPickup(i)->state, uint32_t(PickupComponentBase::kAvailable));
  }
  // bytes that do not hold the message, or another id
  KtCaptureLog capture;
  NetworkMessaging::get().router().dispatch(NetworkMessage{PickupNetMessage::kCollect, 0, {0x41}});
  PickupNetMessage other(PickupNetMessage::kRelease);
  other.kartIndex = 0;
  NetworkMessaging::get().router().dispatch(NetworkMessage{PickupNetMessage::kCollect, 0, PickupNetMessages::encode(other)});
  EXPECT_EQ(logCount(capture, "carries id"), 1u);
}

// The fuel pick-up refills a quarter tank and waits while its collector stays inside.
TEST_F(PickupRace, AFuelPickupWaitsForItsCollectorToLeave) {
  spawnRace(7);
  Kart* kart = raceKarts[0];
  park(kart, kFuel);
  frame();
  auto* fuel = static_cast<FuelPickup*>(pickup(kFuel));
  ASSERT_EQ(fuel->state, uint32_t(PickupComponentBase::kCollected));
  EXPECT_EQ(fuel->refuelling, 1);
  for (int i = 0; i < 60 * 4; ++i) frame();
  EXPECT_EQ(fuel->state, uint32_t(PickupComponentBase::kCollected)) << "no countdown while the kart is inside";
  EXPECT_FLOAT_EQ(fuel->respawnTimer, 3.0f);
  park(kart, kLeftButton);
  frame();
  EXPECT_EQ(fuel->refuelling, 0) << "the release (66) came back here";
  for (int i = 0; i < 60 * 3 + 2; ++i) frame();
  EXPECT_EQ(fuel->state, uint32_t(PickupComponentBase::kAvailable));
}
} // namespace

namespace {
bool heard(const std::vector<int32_t>& cues, int32_t cue) { return std::find(cues.begin(), cues.end(), cue) != cues.end(); }

// A button taken plays its collect cue on its own sound object and the player's pick-up force
// feedback (a computer driver's kart feels none); its return plays the two respawn cues. A fuel
// pick-up cues its spawn, and its refuel pair goes to the collector's entrant.
TEST_F(PickupRace, ATakenButtonCuesItsCollectAndFeedbackAndItsReturnTheRespawnPair) {
  ActiveAudioPlayer audio;  // before the race: every pick-up makes its sound object
  using P = PickupComponentBase;
  spawnRace(7);
  PickupComponentBase* button = pickup(kLeftButton);
  ASSERT_NE(button->soundObject, nullptr);
  EXPECT_STREQ(button->soundObject->name, "PickupComponent");
  Kart* player = raceKarts[0];
  ASSERT_NE(player->getEntrant()->player, nullptr);
  DeviceInputContext device;  // the player's pad feels the pick-up
  player->getEntrant()->player->input = &device;
  uint32_t calls = audio.player.getCallCount();
  ASSERT_TRUE(button->collect(*player));
  EXPECT_TRUE(heard(audio.cuesSince(calls), P::kCueCollect));
  EXPECT_STREQ(player->getCues().forceFeedback, "pickup");
  EXPECT_EQ(player->getCues().forceFeedbackStrength, 1.0f);
  calls = audio.player.getCallCount();
  for (int i = 0; i < 60 * 3 + 2 && button->state != P::kAvailable; ++i) button->update(kStep);
  ASSERT_EQ(button->state, uint32_t(P::kAvailable));
  EXPECT_EQ(audio.cuesSince(calls), (std::vector<int32_t>{P::kCueRespawn, P::kCueRespawnGlow}));

  Kart* computer = raceKarts[1];
  ASSERT_EQ(computer->getEntrant()->player, nullptr);
  ASSERT_TRUE(pickup(kMiddleButton)->collect(*computer));
  EXPECT_EQ(computer->getCues().forceFeedback, nullptr);
  player->getEntrant()->player->input = nullptr;

  calls = audio.player.getCallCount();
  ASSERT_TRUE(pickup(kFuel)->collect(*player));
  const std::vector<int32_t> fuel = audio.cuesSince(calls);
  EXPECT_TRUE(heard(fuel, P::kCueRefuel) && heard(fuel, P::kCueRefuelDone));
}
} // namespace
