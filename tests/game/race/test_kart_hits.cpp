// Weapon and hazard hits, the bubble shield, slipstreams, the horn, overtakes and finishes: the
// per-kind hit table with its perk events, evasion and damage, the hits that only travel as a
// network message, and a hit without an attacker.
#include "game/perk_test_flags.h"
#include "kart_test_access.h"
#include "kart_test_world.h"

#include "race/race_system_damage.h"

#include "camera_audio/audio/audio_event_player.h"
#include "camera_audio/cameras/camera_chase_component.h"
#include "camera_audio/cameras/camera_system.h"
#include "framework/database/race_mode_table.h"
#include "framework/game_clock.h"
#include "framework/gamevalues/game_value.h"
#include "framework/race_mode_state.h"
#include "kart/kart_hits.h"
#include "kart/presentation/blue_bubble_aim_assist.h"
#include "support/kt_capture_log.h"
#include "track/track_space.h"
#include "weapons/powerups/powerup_manager.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {
class KartHitTest : public KartTestWorld {
protected:
  // Tuning is published and the old parameter table unloaded before any kart is spawned, since the
  // karts read it. Both damage cool-downs are 0, so hits may follow one another at the same game
  // time. Loading the race comes last, with both karts in place.
  void SetUp() override {
    KartTestWorld::SetUp();
    setMask("_kart._Common_instancebitmask0_", 0x1);
    setValue("kart.damage.weaponDamage", "10.0");
    setValue("kart.damage.moverHazardDamage", "5.0");
    setValue("kart.damage.collisionDamageCoolDownTime", "0.0");
    setValue("kart.damage.perkDamageCooldownTime", "0.0");
    setValue("kart.Audio.horncooldown", "2.0");
    setValue("pickups.powerup.useCooldownTime", "0.4");
    setValue("_kart.Common_0.collision.KCol_kartToPowerupHitReactionModifierActiveTime", "1.5");
    setValue("_kart.Common_0.collision.KCol_kartToPowerupDisablePowerupUseTimer", "1.0");
    setValue("_kart.Common_0.collision.KCol_kartToPowerupHitReactionModifierActiveTimeBubbled", "2.5");
    setValue("_kart.Common_0.collision.KCol_kartToPowerupDisablePowerupUseTimerBubbled", "2.0");
    setValue("_kart.Common_0.global.KG_hazardMinimumSlowTime", "0.75");
    publishValues();
    KartParameterTable::unload();  // the karts read this fixture's tuning
    // State 4 is the running race, after the green light.
    race.raceFlowState = 4;
    system->raceManager = &race;
    system->attachAI(&ai);
    damageRace.active = 1;
    clock.gameTime = 10.0f;
    victim = spawn(0, &entrants[0]);
    attacker = spawn(1, &entrants[1]);
    ASSERT_NE(victim, nullptr);
    ASSERT_NE(attacker, nullptr);
    ASSERT_EQ(system->onRaceLoaded(), 0);
  }
  // Undoes onRaceLoaded while the karts and the race still exist, then lets the base fixture take
  // them down.
  void TearDown() override {
    system->onRaceUnloaded();
    KartTestWorld::TearDown();
  }
  // The hit goes over the message bus, so the tests cover the listener as well as the kart. The
  // message lives on the stack and the results are read right after the call, so the tests count
  // on delivery before post returns. The fields are filled by position and have to follow the
  // message's layout.
  void hit(Kart* from, Kart* to, int32_t kind, uint32_t flags = 0) {
    WeaponHitMessage message{{}, static_cast<uint32_t>(kind), from, to, 0, {0, 0, 0}, flags};
    bus->post(&message.header, "WEAPONHIT", sizeof(message));
  }
  // Takes the events from an index on. A test notes eventCount before it acts and passes it here,
  // which leaves out what earlier steps sent.
  static std::vector<int32_t> events(const Entrant& e, uint32_t from) {
    std::vector<int32_t> out;
    for (uint32_t i = from; i < e.perkMachine.eventCount; ++i) out.push_back(e.perkMachine.getEvent(i)->id);
    return out;
  }

  GameClock clock;
  RaceSystemDamage damageRace;
  ActiveAudioPlayer playerKit;
  // Refers to the player inside playerKit and so has to be declared after it.
  AudioEventPlayer& player = playerKit.player;
  Kart* victim = nullptr;
  Kart* attacker = nullptr;
};

TEST_F(KartHitTest, WeaponHitsFollowTheKindTableOfEvasionDamageAndPerkEvents) {
  using Perks = std::vector<std::pair<const char*, float>>;
  struct Case {
    const char* name;
    int32_t kind;
    bool own;           // the victim's own weapon
    bool invulnerable;
    Perks perks;        // the victim's perk values
    bool evaded;
    bool damaged;
    // A run must appear without gaps and in this order; other events may come before or after it.
    std::vector<int32_t> victimRun;  // a run of the victim's events
    bool bubble;
  };
  // The chances lie at or beyond the ends of 0 to 100, so no row depends on a value in between.
  // The ricochet row needs both perks: 60 + 50 = 110 evades, though neither reaches 100 alone.
  // With the same two perks an own Tailwind still lands, because they don't count for it.
  const Case cases[] = {
      {"invulnerability always evades", 12, false, true, {{"defence.multiplier_chance", -50.0f}}, true, false, {111, 112, 117}, false},
      {"a chance of 150 evades", 12, false, false, {{"defence.multiplier_chance", 150.0f}}, true, false, {111, 112, 117}, false},
      {"a chance of 0 lets it land", 12, false, false, {}, false, true, {132, 137}, false},
      {"a negative chance lets it land", 17, false, false, {{"defence.multiplier_chance", -20.0f}}, false, true, {132, 139}, false},
      {"a seeker raises the bubble", 1, false, false, {}, false, true, {96, 132, 133}, true},
      {"own ricochet adds both own-weapon perks", 0, true, false,
       {{"defence.multiplier_chance_own_weapon", 60.0f}, {"defence.multiplier_chance_own_weapon_ricochet_bubble", 50.0f}}, true, false,
       {100, 111, 101, 112, 103, 114}, false},
      {"own Tailwind has none", 13, true, false,
       {{"defence.multiplier_chance_own_weapon", 60.0f}, {"defence.multiplier_chance_own_weapon_ricochet_bubble", 50.0f}}, false, true,
       {131, 140, 130, 139}, false},
      {"a Tailwind hit sends both damage pairs", 13, false, false, {}, false, true, {132, 140, 139}, false},
      {"a Balloon neither damages nor bubbles", 11, false, false, {}, false, false, {83, 88}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The victim is shared by all the rows. A bubble, a hit reaction, a state or damage left by
    // one row would change how the next hit is taken, so each is cleared first.
    victim->getDamage().restore(true, true);
    victim->getDamage().setEnabled(true);
    KartTestAccess::bubbleActive(*victim) = false;
    KartTestAccess::hitReaction(*victim) = 0;
    victim->getStates().reset();
    if (c.invulnerable) victim->getStates().get(KartState::kInvulnerability)->requested = true;
    // Has to come before the row's perks are set: it drops the values of the row before, and
    // afterwards it would drop the new ones as well.
    entrants[0].perkMachine.values.writable.build();  // the slots back to their game values
    for (const auto& [name, value] : c.perks) ASSERT_TRUE(entrants[0].setPerkValue(name, value));
    // Longer than any time the fixture sets, the longest being 2.5 s, so each row starts well
    // clear of the last hit.
    clock.gameTime += 10.0f;
    // The amount and the event index are noted after the reset, so the checks see this hit alone.
    const float before = victim->getDamage().amount;
    const uint32_t from = entrants[0].perkMachine.eventCount;
    KartEventCount actual(*bus, "ACTUALWEAPONHIT");
    hit(c.own ? victim : attacker, victim, c.kind);
    const std::vector<int32_t> seen = events(entrants[0], from);
    // ACTUALWEAPONHIT tells of hits that were not evaded, whether or not they hurt: the Balloon
    // row has one post and no damage.
    EXPECT_EQ(actual.count, c.evaded ? 0 : 1);
    EXPECT_EQ(victim->getDamage().amount != before, c.damaged);
    EXPECT_TRUE(std::search(seen.begin(), seen.end(), c.victimRun.begin(), c.victimRun.end()) != seen.end());
    EXPECT_EQ(victim->isBubbleActive(), c.bubble);
    if (c.invulnerable) victim->getStates().reset();
  }
}

TEST_F(KartHitTest, ALandedHitShakesTheKartsChaseCamera) {
  CameraSystem cameras;
  ASSERT_EQ(cameras.initialiseWith(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault(), nullptr), 0);
  CameraChaseComponent chase;
  // The kart has an active camera when two things hold: a chase camera targets it and that
  // camera's rig is active. The checks below add one at a time.
  chase.setUp(nullptr, 2);
  ChaseCameraRig rig(chase);
  ASSERT_EQ(cameras.addChaseComponent(&chase), 0);
  EXPECT_FALSE(victim->hasActiveCamera()) << "no camera follows it";
  chase.setTarget(victim);
  EXPECT_FALSE(victim->hasActiveCamera()) << "its camera is not active";
  ASSERT_EQ(cameras.setCameraActive(&rig, true), 0);
  EXPECT_TRUE(victim->hasActiveCamera());
  // The shake comes with the damage, and the fixture leaves the victim's damage off.
  victim->getDamage().setEnabled(true);
  hit(attacker, victim, kEnergyProjectile);
  EXPECT_STREQ(chase.chase().getShakeName(), "powerup_collision");
  // Clears the first hit's shake; otherwise its name would still be there after the Balloon and
  // hide whether that hit asked for one.
  chase.setShake(nullptr);
  hit(attacker, victim, kBalloon);  // no damage: no shake
  EXPECT_STREQ(chase.chase().getShakeName(), "");
}

TEST_F(KartHitTest, TailwindAndBottleRocketHitsOnlyTravelAsEffectHits) {
  struct Case {
    uint32_t flags;
    int32_t effect;
  };
  // Flag 1 goes with a Tailwind and flag 2 with a Bottle Rocket. Each makes the hit a single
  // network send, while the victim's damage and perk events stay as they were.
  for (const Case& c : {Case{1, kTailwind}, Case{2, kBottleRocket}}) {
    SCOPED_TRACE(c.flags);
    // The send log is shared, so the test notes where it stands and looks at the sends after that.
    const uint32_t sends = NetSendLog::get().count;
    const float before = victim->getDamage().amount;
    const uint32_t from = entrants[0].perkMachine.eventCount;
    hit(attacker, victim, c.effect, c.flags);
    EXPECT_EQ(netSendsSince(sends), (std::vector<int32_t>{23}));
    EXPECT_EQ(victim->getDamage().amount, before);
    EXPECT_EQ(entrants[0].perkMachine.eventCount, from);
  }
}

TEST_F(KartHitTest, AHitWithoutAnAttackerLandsOnTheVictimAndLogsOnce) {
  // Made before the first hit, so that it catches the message.
  KtCaptureLog log;
  victim->getDamage().setEnabled(true);
  const float before = victim->getDamage().amount;
  hit(nullptr, victim, kEnergyProjectile);
  EXPECT_GT(victim->getDamage().amount, before);
  // The missing attacker doesn't stop the hit: damage and reaction follow as usual.
  EXPECT_EQ(victim->getHitReaction(), 1);
  clock.gameTime += 10.0f;
  hit(nullptr, victim, kEnergyProjectile);
  const std::string text = log.text();
  const size_t first = text.find("a weapon hit without");
  ASSERT_NE(first, std::string::npos);
  // The search goes on one character past the first match, so it would find a second message. Two
  // hits without an attacker leave one line.
  EXPECT_EQ(text.find("a weapon hit without", first + 1), std::string::npos);
}

TEST_F(KartHitTest, ASecondBubbleRequestIsIgnoredWithItsBoostCancel) {
  KartEventCount applied(*bus, "BOOSTAPPLIED");
  // A boost is under way, so its cancelling can be seen: showing the bubble sets the type to 0 and
  // posts BOOSTAPPLIED once.
  KartTestAccess::boostType(*victim) = 0x8000002;
  victim->showBubble(kRicochetProjectile);
  EXPECT_TRUE(victim->isBubbleActive());
  EXPECT_EQ(victim->getBoostType(), 0u);
  EXPECT_EQ(applied.count, 1);
  EXPECT_STREQ(victim->getCues().bubbleModel, "ricochet");
  // The boost is put back to show that the second request stops before the cancel. The type, the
  // post count, the effect count and the first bubble's kind all stay, though another kind was
  // asked for.
  KartTestAccess::boostType(*victim) = 0x8000002;
  const uint32_t effects = victim->getCues().effectCount;
  victim->showBubble(kBubbleTrap);
  EXPECT_EQ(victim->getBoostType(), 0x8000002u);
  EXPECT_EQ(applied.count, 1);
  EXPECT_EQ(victim->getCues().effectCount, effects);
  EXPECT_EQ(victim->getBubbleKind(), kRicochetProjectile);
}

TEST_F(KartHitTest, AHazardHitAppliesDamageKindOneAndTheHazardSlow) {
  victim->getDamage().setEnabled(true);
  // Laid out by hand in the order the listener reads, with the header first because post is given
  // the header's address and the size of the whole.
  struct {
    MessageRecord header;
    Kart* kart;
    void* source;
    uint32_t word;
  } message{{}, victim, this, 0};
  bus->post(&message.header, "COLLISIONHIT", sizeof(message));
  EXPECT_GT(victim->getDamage().amount, 0.0f);
  EXPECT_EQ(victim->getDamage().lastDamageKind, 1);
  // The slow lasts the 0.75 s set as the hazard minimum slow time.
  EXPECT_FLOAT_EQ(victim->getSpeedLimits().hazardSlowTime, 0.75f);
  // Under the bubble a hazard does nothing.
  victim->getSpeedLimits().hazardSlowTime = 0.0f;
  // Sets the flag directly and not through showBubble, which would also cancel a boost and add
  // effects.
  KartTestAccess::bubbleActive(*victim) = true;
  bus->post(&message.header, "COLLISIONHIT", sizeof(message));
  EXPECT_EQ(victim->getSpeedLimits().hazardSlowTime, 0.0f);
}

TEST_F(KartHitTest, EnteringASlipstreamTwiceSendsOneEventButRestartsItsTime) {
  const uint32_t from = entrants[0].perkMachine.eventCount;
  victim->setSlipstreaming(true);
  // A value other than 0 makes the restart visible; without it the time could be 0 because nothing
  // had happened yet.
  KartTestAccess::slipstreamTime(*victim) = 3.0f;
  victim->setSlipstreaming(true);
  EXPECT_EQ(KartTestAccess::slipstreamTime(*victim), 0.0f);
  // Entering again restarts the time but sends no second 165; the 166 follows when the kart
  // leaves.
  EXPECT_EQ(events(entrants[0], from), (std::vector<int32_t>{165}));
  EXPECT_TRUE(entrants[0].readablePerkFlag(39));
  victim->setSlipstreaming(false);
  EXPECT_EQ(events(entrants[0], from), (std::vector<int32_t>{165, 166}));
}

TEST_F(KartHitTest, UseWithNothingHeldSoundsTheHornOncePerCoolDownAndAfterAShotItIsSwallowed) {
  PowerupManager manager;
  victim->getCosmetics().hornSoundId = 0x1234;
  // Counts the raw posts whose first word is this kart's horn id, so other sounds played along the
  // way don't matter.
  const auto horns = [&] {
    int n = 0;
    for (uint32_t i = 0; i < player.getCallCount(); ++i)
      n += player.getCall(i)->call == AudioEventPlayer::Call::PostRaw && player.getCall(i)->raw[0] == 0x1234u ? 1 : 0;
    return n;
  };
  // The message and the sound are counted apart because they part ways below: a swallowed horn
  // still posts HONKHORN.
  KartEventCount honks(*bus, "HONKHORN");
  victim->onUse();
  victim->onUse();  // within the cool-down
  EXPECT_EQ(honks.count, 1);
  EXPECT_EQ(horns(), 1);
  KartTestAccess::hornCooldown(*victim) = 0.0f;
  // A projectile fired: the next horn is swallowed, the one after plays.
  ASSERT_EQ(manager.givePowerup(*victim, kHomingProjectile, 1, 0), 1);
  // With a powerup held, the press fires it and doesn't honk. The shot also mutes the next horn.
  victim->onUse();
  EXPECT_EQ(manager.useCount, 1u);
  EXPECT_TRUE(KartTestAccess::hornMuted(*victim));
  victim->onUse();
  // Two honks but one sound: the muted press went through as a honk and used up the mute.
  EXPECT_EQ(honks.count, 2);
  EXPECT_EQ(horns(), 1);
  // The swallowed honk started the cool-down again, so it is cleared to let the last press sound.
  KartTestAccess::hornCooldown(*victim) = 0.0f;
  victim->onUse();
  EXPECT_EQ(horns(), 2);
}

TEST_F(KartHitTest, AUsePressHidesTheAimMarkersAndTheTutorialHearsOfAFiredPowerup) {
  ASSERT_NE(KartTestAccess::aimAssist(*victim), nullptr) << "the local human player's kart has an aim guide";
  EXPECT_EQ(KartTestAccess::aimAssist(*attacker), nullptr) << "a computer driver's kart has none";
  BlueBubbleAimAssist& guide = *KartTestAccess::aimAssist(*victim);
  PowerupManager manager;
  ASSERT_EQ(manager.givePowerup(*victim, kRicochetProjectile, 1, 0), 1);
  setWritablePerkFlag(entrants[0], 11, true);
  KartTestAccess::useHeld(*victim) = true;
  // The guide is raised during the frame's update from the held button, before any use press.
  frame(0.05f);
  EXPECT_EQ(guide.active, 1) << "holding use on a ricochet projectile shows the guide";
  KartTestAccess::useHeld(*victim) = false;
  // The counts are running totals: the first press fires and brings both to 1, and the two after
  // it must leave them there.
  struct Step {
    bool consumed;
    uint32_t tutorialUses, shots;
  };
  // Firing, then nothing held (the horn), then a consumed press that does nothing at all.
  const Step steps[] = {{false, 1, 1}, {false, 1, 1}, {true, 1, 1}};
  for (const Step& step : steps) {
    // A consumed press is one already spent elsewhere, so onUse has to leave the counts alone.
    KartTestAccess::useConsumed(*victim) = step.consumed;
    victim->onUse();
    EXPECT_EQ(guide.active, 0) << "a use press hides it";
    EXPECT_EQ(victim->getTutorialModule().powerupsUsed, step.tutorialUses);
    EXPECT_EQ(manager.useCount, step.shots);
  }
}

TEST_F(KartHitTest, OvertakesAndFinishesAskForTheirGestures) {
  TrackSpace* space = buildRing(8, 160.0f);
  for (Kart* k : {victim, attacker}) {
    k->getProgress().initialise(k, space);
    k->getProgress().currentVolume = space->findVolume(0, 0, 0);
  }
  const uint32_t from = entrants[1].perkMachine.eventCount;
  struct {
    MessageRecord header;
    Kart* o;
    Kart* u;
  } pass{{}, attacker, victim};
  bus->post(&pass.header, "OVERTAKEOPPONENT", sizeof(pass));
  EXPECT_EQ(events(entrants[1], from).front(), 52);
  // Each kart keeps its entry under the other's slot index: 1 for the kart that passed, -1 for the
  // one that was passed.
  EXPECT_EQ(KartTestAccess::overtake(*attacker)[entrants[0].slotIndex], 1.0f);
  EXPECT_EQ(KartTestAccess::overtake(*victim)[entrants[1].slotIndex], -1.0f);
  EXPECT_EQ(attacker->getCues().gesture, 4);
  EXPECT_EQ(victim->getCues().gesture, 5);
  race.raceMode = "Race";  // a mode that places by the message
  // Places count from 0. Gesture 0 is for the winner, 1 for places 1 and 2, 2 for 3 to 5, and 3
  // from 6 on; the pairs test both sides of each step.
  const std::pair<uint32_t, int32_t> places[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {5, 2}, {6, 3}, {11, 3}};
  for (const auto& [place, gesture] : places) {
    struct {
      MessageRecord header;
      Kart* kart;
      uint32_t place;
    } finish{{}, victim, place};
    bus->post(&finish.header, "ONKARTFINISH", sizeof(finish));
    EXPECT_EQ(victim->getCues().gesture, gesture) << place;
  }
}

// Without a race mode and in "Gates" the finish gesture follows the race's order: the team's
// place in the team order times 4, 6 or 2 by the team mode, or without teams the kart's place in
// the finishing order, else the entrant's recorded place; other modes take the message's place.
TEST_F(KartHitTest, FinishGesturesFollowTheTeamOrFinishingOrderWhereTheModeRanksThem) {
  // The team mode is shared beyond this test, so it is saved here and put back at the end.
  const int32_t teamsBefore = currentRaceTeamMode();
  // Team 3 stands at index 1 of the team order and the victim at index 1 of the finishing order,
  // while its recorded place is 7. The sources thus give different gestures where they need
  // telling apart.
  entrants[0].team = 3;
  entrants[0].score.position = 7;
  race.teamOrder[0] = 5, race.teamOrder[1] = 3;
  race.teamCount = 2;
  race.finishingOrder[0] = entrants[1].slotIndex, race.finishingOrder[1] = entrants[0].slotIndex;
  const struct Case {
    const char* what;
    const char* mode;
    int32_t teamMode;
    int32_t finished;  // entries of the finishing order
    uint32_t place;    // the message's
    int32_t gesture;
  } kCases[] = {
      {"a racing mode: the message's place 0", "Race", 2, 2, 0, 0},
      {"no mode, team mode 2: second team x 4", nullptr, 2, 2, 0, 2},
      {"Gates, team mode 1: second team x 6", "Gates", 1, 2, 0, 3},
      {"no mode, team mode 3: second team x 2", nullptr, 3, 2, 0, 1},
      {"no teams: second in the finishing order", nullptr, 0, 2, 0, 1},
      {"no teams, not finished: the recorded place 7", "Gates", 0, 1, 0, 3},
  };
  // For the second team, index 1 times 4, 6 or 2 gives places 4, 6 and 2, hence gestures 2, 3 and
  // 1. With one finisher, index 1 of the finishing order no longer counts, and the recorded place
  // 7 gives gesture 3.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    race.raceMode = c.mode;
    setCurrentRaceTeamMode(c.teamMode);
    race.finishedCount = c.finished;
    struct {
      MessageRecord header;
      Kart* kart;
      uint32_t place;
    } finish{{}, victim, c.place};
    // No place gives -1, so a gesture kept from the row before can't pass for a new one.
    victim->getCues().gesture = -1;
    bus->post(&finish.header, "ONKARTFINISH", sizeof(finish));
    EXPECT_EQ(victim->getCues().gesture, c.gesture);
  }
  setCurrentRaceTeamMode(teamsBefore);
  race.raceMode = nullptr;
}

// Without a mode told to the race manager, the current event's race mode decides: "Race" takes
// the message's place where no mode would follow the team order.
TEST_F(KartHitTest, FinishGesturesTakeTheCurrentEventsModeWhenNoneWasTold) {
  entrants[0].team = 3;
  race.teamOrder[0] = 5, race.teamOrder[1] = 3;
  race.teamCount = 2;
  setCurrentRaceTeamMode(2);
  // Posts the same message with place 0 each time, so a change in the result can come just from
  // where the mode is taken.
  const auto gestureAfterFinish = [&] {
    struct {
      MessageRecord header;
      Kart* kart;
      uint32_t place;
    } finish{{}, victim, 0};
    victim->getCues().gesture = -1;
    bus->post(&finish.header, "ONKARTFINISH", sizeof(finish));
    return victim->getCues().gesture;
  };
  // The second team's index 1 times 4 is place 4, which gives gesture 2.
  EXPECT_EQ(gestureAfterFinish(), 2) << "no mode: the second team x 4";
  setMask("racemodes._RaceMode_instancebitmask0_", 0x1);
  setTyped("racemodes.RaceMode_0._metadata_", 2, "Race");
  setTyped("racemodes.RaceMode_0.isValid", 5, "true");
  publishValues();
  RaceModeTable::load(values.get());
  // Makes the loaded "Race" the current event's mode while the race manager still has none of its
  // own.
  setCurrentRaceModeIndex(0);
  EXPECT_EQ(gestureAfterFinish(), 0) << "the event's \"Race\": the message's place";
  // The table and the team mode outlive the test, so both are cleared for the tests that follow.
  RaceModeTable::reset();
  setCurrentRaceTeamMode(0);
}
} // namespace
