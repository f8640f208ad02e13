// Each race mode's scripted race: the eight karts started on the lights and driven along the AI
// line for forty seconds, the mode's race system running beside the race manager, give one golden
// hash of the karts, their scores and the mode's state, with no physics workers and with three.
// Pole position pays by position; elimination puts the last kart out each round; points gates
// ("PointsGate" objects with their trigger zones) stand across the road and score the karts that
// drive through them; trophies grow on the
// test track's spawn points ahead of the leader for the karts to collect; the time trial boosts
// every kart at the start; the refuelling race burns the tanks and the track's fuel pick-up
// refills them; total racing turns badges, one every three seconds, into points by position; the
// modifiers' race runs Monsoon, Punch Drunk and Rush Hour with the karts drafting each other.
#include "race_test_world.h"

#include "framework/gamevalues/game_value.h"
#include "kt_kart_circuit.h"
#include "physics/kt_test_world.h"
#include "race/modes/points_gate.h"
#include "race/modes/points_gate_component.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_reader.h"
#include "race/modes/race_system_elimination.h"
#include "race/modes/race_system_elimination_classic.h"
#include "race/modes/race_system_points_gate.h"
#include "race/modes/race_system_pole_position.h"
#include "race/modes/race_system_catch_the_trophy.h"
#include "race/modes/race_system_timetrial.h"
#include "race/modes/trophy.h"
#include "race/race_system_race_modifier.h"
#include "framework/game_stand_in_systems.h"
#include "ui/utils/utils_text.h"
#include "support/kt_capture_log.h"
#include "race/race_system_fuel.h"
#include "race/race_system_slipstream.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {
// The values index both kModeNames and kModeGoldenHash, so the three lists must keep the same
// order; kRefuelMode, for example, is 5 and takes the sixth name and the sixth hash. A new mode
// goes in before kModes, which sizes the two arrays, and also needs a place in the instantiation's
// value list at the end.
enum Mode {
  kPoleMode, kEliminationMode, kGatesMode, kTrophyMode, kTimeTrialMode, kRefuelMode, kTotalRacingMode, kClassicMode, kModifiersMode,
  kModes
};
// These become part of the generated test names, where gtest accepts letters, digits and
// underscores but no spaces.
const char* const kModeNames[kModes] = {"PolePosition", "Elimination", "Gates",       "CatchTheTrophy",
                                        "TimeTrial",    "Refuel",      "TotalRacing", "ClassicElimination",
                                        "Modifiers"};
// Bumped only with a reason given in the commit: the karts, the physics, the track, the race flow
// or the mode's rules moved.
constexpr uint64_t kModeGoldenHash[kModes] = {0xe298856e209d8551ull, 0xcbad4e861fa50a1ull, 0x578af15bd5b8cd34ull,
                                              0x336e550ed282ff8eull, 0x545aefb786cb13adull, 0x115faa6ca59c9a62ull,
                                              0xc501a731bedd8b10ull, 0xacfd94104930bfb4ull, 0xf6b0d4c682a9d257ull};
// Several expectations rest on this length at 60 frames a second: 2400 frames hold thirteen badges
// of 180 frames and six elimination rounds of 6 s. Changing it moves those counts as well as the
// golden hashes.
constexpr int kSeconds = 40;
// At 60 m apart from 40 m on, sixteen gates reach to 940 m along the centre line.
constexpr int kGateCount = 16;
constexpr int kTrophySpawns = 8;  // as the test track's catch-the-trophy placement file places them

// FNV-1a over raw bytes. The running hash goes in and comes out, so calls chain and their order
// counts. Whatever is passed should have no padding, since padding bytes would be hashed too.
uint64_t modeFnv(uint64_t h, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// The parameter is the pair of mode and worker count. startMode makes the systems of the chosen
// mode and leaves the other pointers null; stepMode, hashMode and TearDown go by those null checks
// instead of by the mode.
class RaceModeDeterminism : public RaceTestWorld, public ::testing::WithParamInterface<std::tuple<int, int>> {
protected:
  // gtest constructs the fixture before it calls SetUp, so desc already holds the worker sets by
  // then. With a count of 0 desc is left as the base class made it, which is the run without
  // workers.
  RaceModeDeterminism() : workers(std::get<1>(GetParam())) {
    if (std::get<1>(GetParam()) > 0) {
      desc.collisionWorkerSet = workers.set();
      desc.simulationWorkerSets[0] = workers.set();
      desc.simulationWorkerSets[1] = workers.set();
    }
  }
  // Takes the mode apart before the world under it: systems stop listening, the gate instances go,
  // the systems are freed, and the base class tears down last. Because every step is behind a null
  // check or an empty list, it also works when startMode stopped early on a failed assertion.
  void TearDown() override {
    if (pole != nullptr) pole->onRaceDeactivate();
    if (elimination != nullptr) {
      elimination->onRaceDeactivate();
      (void)elimination->shutdown();
    }
    // The gates were built by a factory that was given the gate system's pointer, so they are
    // destroyed while that system still exists. Each root is also taken out of objects, which
    // would otherwise keep a pointer to a destroyed instance.
    for (KtGameComponentHierarchy* root : gateRoots) {
      (void)root->deactivate();
      EXPECT_EQ(defs.destroyInstance(root), 0);
      objects.erase(std::find(objects.begin(), objects.end(), root));
    }
    gateRoots.clear();
    if (gateSystem != nullptr) {
      gateSystem->onRaceDeactivate();
      (void)gateSystem->shutdown();
    }
    if (trophies != nullptr) {
      trophies->onRaceDeactivate();
      (void)trophies->shutdown();
    }
    if (timeTrial != nullptr) timeTrial->onRaceDeactivate();
    if (totalRacing != nullptr) (void)totalRacing->shutdown();
    if (classic != nullptr) classic->onRaceDeactivate();
    classic.reset();
    if (modifiers != nullptr) modifiers->onRaceDeactivate();
    if (slipstreams != nullptr) slipstreams->onRaceDeactivate();
    // Freed here by hand because fixture members otherwise live until the destructor, which runs
    // after RaceTestWorld::TearDown has already taken the world down.
    modifiers.reset();
    slipstreams.reset();
    fuel.reset();
    totalRacing.reset();
    trophies.reset();
    timeTrial.reset();
    pole.reset();
    elimination.reset();
    gateSystem.reset();
    RaceTestWorld::TearDown();
  }

  // The mode's rules, waiting for useDrivingTuning to publish them.
  void modeRules(int mode) {
    if (mode == kPoleMode) {
      const std::string p = "pole_position_rules.pole_position_rule.";
      setValue((p + "score_increase").c_str(), "10.0");
      setValue((p + "race_start_delay").c_str(), "2.0");
      setTyped((p + "multiplier_multiplier_per_lap").c_str(), GameValueCode::kIntList, "1,2,2,2,2,2,2,2,2");
      // Bit 0 of the mask goes with the properties instance numbered 0, whose values follow under
      // the _0 name. The other modes' masks pair up in the same way.
      setMask((p + "_PolePositionProperties_instancebitmask0_").c_str(), 0x1);
      setTyped((p + "PolePositionProperties_0.score_increase_rate_array").c_str(), GameValueCode::kFloatList,
               "1,1.5,2,2,2.5,3,3,3,4,4,4,4");
      setTyped((p + "PolePositionProperties_0.score_multiplier").c_str(), GameValueCode::kFloatList,
               "2,1.5,1.2,1,1,0.8,0.6,0.5,0.5,0.5,0.5,0.5");
    } else if (mode == kEliminationMode) {
      const std::string e = "elimination_rules.elimination.EliminationProperties_0.";
      setMask("elimination_rules.elimination._EliminationProperties_instancebitmask0_", 0x1);
      // Seven times for eight karts: one for each elimination it takes to leave a single kart.
      setTyped((e + "round_elimination_time").c_str(), GameValueCode::kFloatList, "6,6,6,6,6,6,6");
      setValue((e + "warning_time").c_str(), "2.0");
      setValue((e + "starting_lap").c_str(), "0");
      setValue((e + "powerup_respawn_time").c_str(), "3.0");
      setValue((e + "time_after_starting_lap").c_str(), "1.0");
      setValue((e + "results_delay").c_str(), "1.0");
    } else if (mode == kRefuelMode) {
      // a tank of 100 starting at 60, burning 4 a second; a low tank slows the kart to 80 %
      setMask("_kart._Common_instancebitmask0_", 0x1);
      setMask("_kart._Interpolated_instancebitmask0_", 0x1);
      const std::string c = "_kart.Common_0.fuel.FUEL_";
      for (const char* v : {"tankSize=100.0", "startingFuel=60.0", "speedModifierMultiplier=1.0", "turnSpeedModifierMultiplier=1.0",
                            "turnSpeedAtMinimumFuel=1.0", "wheelTurnSpeedModifierMultiplier=1.0", "wheelTurnSpeedSpeedAtMinimumFuel=1.0"}) {
        // Each entry is split at its equals sign: "tankSize=100.0" sets
        // _kart.Common_0.fuel.FUEL_tankSize to 100.0. An entry must therefore contain one.
        const std::string pair = v;
        setValue((c + pair.substr(0, pair.find('='))).c_str(), pair.substr(pair.find('=') + 1).c_str());
      }
      // The curves are lists of x,y pairs. "0,4,1,4" is a flat 4 from x = 0 to x = 1, while
      // "0,0.8,1,1" rises from 0.8 on an empty tank to 1 on a full one.
      for (const char* v : {"burnRate=0,4,1,4", "burnRateFuelAmount=0,1,1,1", "speedModifier=0,0.8,1,1", "turnSpeedModifier=0,1,1,1",
                            "wheelTurnSpeedModifier=0,1,1,1"}) {
        const std::string pair = v;
        setTyped((c + pair.substr(0, pair.find('='))).c_str(), GameValueCode::kXYCurve, pair.substr(pair.find('=') + 1).c_str());
      }
      setValue("_kart.Interpolated_0.fuel.FUEL_burnRateMultiplier", "1.0");
      setValue("_kart.Interpolated_0.fuel.FUEL_speedAtMinimumFuel", "0.5");
    } else if (mode == kModifiersMode) {
      for (const char* v : {"initialDisabledTime=1.0", "minumumVelocity=5.0", "zoneRadius=12.0", "zoneAngle=40.0", "coneOriginOffset=2.0",
                            "warmUpTime=0.5", "coolDownTime=0.5"}) {
        const std::string pair = v;
        setValue(("slipstream." + pair.substr(0, pair.find('='))).c_str(), pair.substr(pair.find('=') + 1).c_str());
      }
      setValue("race_modifiers.punch_drunk.cooldown_timer", "2.0");
      setValue("race_modifiers.punch_drunk.ai_max_speed_multiplier", "0.8");
      // The first horn is due at 3 s and the next ones 2 to 5 s apart, which is what the horn
      // count at the end of the test relies on.
      setValue("race_modifiers.rush_hour.initial_timer", "3.0");
      setValue("race_modifiers.rush_hour.min_rand_time", "2.0");
      setValue("race_modifiers.rush_hour.max_rand_time", "5.0");
    } else if (mode == kTotalRacingMode) {
      // One factor for each of the eight positions, from the leader down. A badge of 10 is thus
      // worth 20 to the first kart and 5 to the last.
      setTyped("total_racing.total_racing.points_multiplier", GameValueCode::kFloatList, "2,1.5,1.2,1,1,0.8,0.6,0.5");
      setMask("unlocks.unlockables._Badge_instancebitmask0_", 0x1);
      setValue("unlocks.unlockables.Badge_0.TotalRacingPoints", "10");
    } else {
      // Besides the gates this branch also takes the trophy, time trial and classic modes, which
      // have no branch of their own. Trophies and classic elimination get their tuning in
      // startMode instead, straight on the system's fields.
      setValue("gates.pointAllocation", "10");
      setValue("gates.gate_activation_time", "1.0");
      setValue("gates.minimum_time_between_gates", "0.5");
      setValue("gates.multiplier_time.class_50", "6.0");
      setValue("gates.multiplier_time.class_150", "6.0");
      setValue("gates.star.pointsForStar", "20");
      setValue("gates.star.multiplyer_increase_for_star", "1");
      setValue("gates.star.minStarsPerGroup", "1");
      setValue("gates.star.maxStarsPerGroup", "1");
      setValue("gates.star.minSpawnFrequency", "1");
      setValue("gates.star.maxSpawnFrequency", "1");
      setValue("gates.star.leadKartOffset", "120.0");
    }
  }

  // The mode's system, listening before the race starts; the gates every 60 m from the first
  // straight on, blue in runs of three, then a red, a yellow every fourth run.
  void startMode(int mode) {
    // Here, unlike in modeRules, each mode has its own branch and the last one is for the gates
    // alone. The test calls this before it asks the flow for a restart, so the systems are there
    // to hear the race start.
    if (mode == kPoleMode) {
      pole = std::make_unique<RaceSystemPolePosition>();
      pole->activate();
      pole->onRaceActivate();
    } else if (mode == kEliminationMode) {
      elimination = std::make_unique<RaceSystemElimination>();
      elimination->activate();
      ASSERT_EQ(elimination->initialise(), 0);
      elimination->onRaceActivate();
    } else if (mode == kTrophyMode) {
      startTrophies();
    } else if (mode == kTimeTrialMode) {
      timeTrial = std::make_unique<RaceSystemTimetrial>();
      timeTrial->onRaceActivate();
    } else if (mode == kRefuelMode) {
      fuel = std::make_unique<RaceSystemFuel>();
      fuel->enableKarts();

    } else if (mode == kClassicMode) {
      classic = std::make_unique<RaceSystemEliminationClassic>();
      ASSERT_EQ(classic->initialise(), 0);
      classic->activate();
      // Set after initialise and activate but before onRaceActivate. A winner gains 2 points a
      // round, so from 3 the best kart has 5 after one round and can reach 6 in the second at the
      // earliest; the match therefore has to play through a change of rounds.
      classic->startingPoints = 3;
      classic->victoryPoints = 6;
      classic->eliminationDistance = 25.0f;
      classic->victoryTime = 1.0f;
      classic->fadeOutStateTime = classic->fadeInStateTime = 0.5f;
      classic->countdownTime = 1.0f;
      classic->onRaceActivate();
    } else if (mode == kModifiersMode) {
      slipstreams = std::make_unique<RaceSystemSlipstream>();
      ASSERT_EQ(slipstreams->initialise(), 0);
      slipstreams->activate();
      slipstreams->onRaceActivate();
      modifiers = std::make_unique<RaceSystemRaceModifier>();
      // A C array cannot be assigned, so what is handed over is a pointer to the fixture's own
      // flags. They must outlive the system, and they are set before it is activated.
      modifiers->modifierFlags = modifierFlags;
      modifiers->activate();
      modifiers->onRaceActivate();
    } else if (mode == kTotalRacingMode) {
      totalRacing = std::make_unique<RaceSystemTotalRacing>();
      ASSERT_EQ(totalRacing->initialise(), 0);
      totalRacing->activate();
    } else {
      gateSystem = std::make_unique<RaceSystemPointsGate>();
      ASSERT_EQ(gateSystem->initialise(), 0);
      gateSystem->activate();
      // The gates need the system's pointer for their factory, so the system comes first; they are
      // all in place before the race is activated.
      placeGates();
      gateSystem->onRaceActivate();
    }
  }

  // The gates every 60 m from the first straight on, blue in runs of three, then a red, a yellow
  // every fourth run: the test track's "PointsGate" template (a trigger zone across the road and
  // the gate), placed as instances made by the gate system's factory.
  void placeGates() {
    // The factory must be registered before createInstance below meets the gate component in the
    // template.
    ASSERT_EQ(PointsGateFactory::registerFactory(defs, &KtMemorySystem::getDefault(), gateSystem.get()), 0);
    std::string text = "<instances count=\"" + std::to_string(kGateCount) + "\">\n";
    for (int i = 0; i < kGateCount; ++i) {
      const KtKartCircuit::Frame f = KtKartCircuit::centre(40.0f + 60.0f * static_cast<float>(i));
      // Over sixteen gates this gives red at 3, 7, 11 and 15, yellow at 14 and blue at the other
      // eleven, so the yellow gate takes the last place in the fourth blue run.
      const int32_t colour = i % 4 == 3 ? PointsGate::kRed : i % 16 == 14 ? PointsGate::kYellow : PointsGate::kBlue;
      // snprintf cuts off whatever does not fit, which would leave broken XML, so a longer
      // instance text needs a larger buffer.
      char line[768];
      // The matrix is written as four vectors of four: right, up, forward and position, with the
      // position a metre above the centre line. The unique ids start at 0x900 and the gate ids at
      // 100, so no two gates share either.
      std::snprintf(line, sizeof(line),
                    "  <instance name=\"Gate_%d\" template=\"PointsGate\" uniqueid=\"%032x\">\n    <overrides>\n"
                    "      <values name=\"root\"><value name=\"transform\" type=\"matrix4\" "
                    "value=\"%.4f,0,%.4f,0,0,1,0,0,%.4f,0,%.4f,0,%.3f,%.3f,%.3f,1\"/></values>\n"
                    "      <values name=\"gate\"><value name=\"WOPSUniqueId\" type=\"int32\" value=\"%d\"/>"
                    "<value name=\"GateColour\" type=\"int32\" value=\"%d\"/></values>\n    </overrides>\n  </instance>\n",
                    i, 0x900 + i, f.rx, f.rz, f.fx, f.fz, f.x, f.y + 1.0f, f.z, 100 + i, colour);
      text += line;
    }
    text += "</instances>\n";
    KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
    KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
    ASSERT_EQ(reader.begin(), 0);
    ASSERT_EQ(gateObjects.readXml(reader), 0);
    (void)reader.end();
    for (uint32_t i = 0; i < gateObjects.getCount(); ++i) {
      KtGameComponentHierarchy* root = nullptr;
      ASSERT_EQ(defs.createInstance(*gateObjects.getDefinition(i), root), 0) << "gate " << i;
      ASSERT_EQ(root->activate(), 0);
      // The root is kept twice: objects is the fixture's general list, while gateRoots tells
      // TearDown which entries it has to destroy itself.
      objects.push_back(root);
      gateRoots.push_back(root);
    }
    ASSERT_EQ(gateSystem->gates.size(), static_cast<size_t>(kGateCount)) << "every gate listed itself";
  }

  // Trophies worth 5 on the track's spawn points, a metre over the centre line every 100 m from
  // the grid on, filled 150 m ahead of the leader; they grow for a second and live half a minute.
  void startTrophies() {
    trophies = std::make_unique<RaceSystemCatchTheTrophy>();
    ASSERT_EQ(trophies->initialise(), 0);
    trophies->activate();
    trophies->onRaceActivate();
    // Unlike classic elimination's fields, these are set after onRaceActivate, though still before
    // the first update.
    trophies->tuning.startPoints = 5;
    trophies->tuning.windowLength = 150.0f;
    trophies->statics.spawning = 1.0f;
    trophies->statics.normalLife = 30.0f;
    trophies->statics.dying = 2.0f;
    trophies->statics.collected = 0.5f;
    trophies->statics.collectionDying = 0.5f;
    // The points lie at 100, 200 and so on up to 800 m. A window of 150 m over points 100 m apart
    // holds one or two of them at a time.
    for (int i = 0; i < kTrophySpawns; ++i) {
      const float s = 100.0f + 100.0f * static_cast<float>(i);
      const KtKartCircuit::Frame f = KtKartCircuit::centre(s);
      // Just the position column is filled in; the rotation stays as the default constructor
      // leaves it.
      KtMatrix4 at;
      at.col[3] = {f.x, f.y + 1.0f, f.z, 1.0f};
      trophies->addSpawnPoint(at, s);
    }
  }

  // The mode's frame after the race's (frame counts the race's running frames): a gate's trigger is the road's width across its line.
  void stepMode(int frame = -1) {
    // the karts read the fixture's race record, the flow times the race manager's race
    race.raceTime = manager.raceTime;
    if (pole != nullptr) {
      ASSERT_EQ(pole->update(kStep), 0);
    }
    if (elimination != nullptr) {
      ASSERT_EQ(elimination->update(kStep), 0);
    }
    if (trophies != nullptr) {
      ASSERT_EQ(trophies->update(kStep), 0);
    }
    if (classic != nullptr) {
      ASSERT_EQ(classic->update(kStep), 0);
    }
    // startMode makes the slipstream and modifier systems together, so one null check covers both.
    if (slipstreams != nullptr) {
      ASSERT_EQ(slipstreams->update(kStep), 0);
      ASSERT_EQ(modifiers->update(kStep), 0);
      for (int i = 0; i < kRaceKarts; ++i) {
        drafted += raceKarts[i]->isSlipstreaming();
        horns += raceKarts[i]->isHornPending() ? 1 : 0;
        // Clearing the flag after counting it makes one horn count once, however many frames it
        // would otherwise stay pending.
        raceKarts[i]->setHornPending(false);
      }
    }
    // The countdown passes no frame, so -1 keeps badges out until the race runs. Frame 179 gives
    // the first badge to entrant 0 and frame 359 the second to entrant 1; after entrant 7 it
    // starts again at 0, and the thirteenth, at frame 2339, goes to entrant 4.
    if (totalRacing != nullptr && frame >= 0 && frame % 180 == 179) {
      Entrant* entrant = &raceEntrants[(frame / 180) % kRaceKarts];
      (void)totalRacing->awardBadge(entrant, nullptr, 0);
    }
    // This returns for the modes without gates, so the update of any further system belongs above
    // it.
    if (gateSystem == nullptr) return;
    ASSERT_EQ(gateSystem->update(kStep), 0);
  }

  // Folds the state into one value in a fixed order, starting from the FNV offset basis. Floats go
  // in by their exact bits, so even a last-bit difference between two runs changes the result.
  // Adding a word to the part common to all karts changes the golden hash of every mode.
  uint64_t hashMode() {
    uint64_t hash = 1469598103934665603ull;
    for (int i = 0; i < kRaceKarts; ++i) {
      const Kart* kart = raceKarts[i];
      const KtMatrix4 body = kart->getPhysics().getTransform();
      const KtVector4 velocity = kart->getPhysics().getLinearVelocity();
      hash = modeFnv(hash, &body, sizeof(body));
      hash = modeFnv(hash, &velocity, sizeof(velocity));
      const int32_t words[] = {kart->getProgress().lap, kart->getProgress().eliminated, raceEntrants[i].score.points,
                               raceEntrants[i].score.position, kart->getPowerupModule().heldKind};
      hash = modeFnv(hash, words, sizeof(words));
      // State belonging to one mode is hashed just when its system exists, so extending it leaves
      // the other modes' golden hashes alone.
      if (fuel != nullptr) hash = modeFnv(hash, &kart->getFuelModule().fuel, sizeof(float));
      if (modifiers != nullptr) {
        const uint8_t flags[] = {kart->isSlipstreaming(), kart->getPunchDrunkHuman(), kart->getPunchDrunkAI(), static_cast<uint8_t>(kart->isRoadWet())};
        hash = modeFnv(hash, flags, sizeof(flags));
      }
    }
    if (elimination != nullptr) {
      const uint32_t words[] = {elimination->state, elimination->roundIndex};
      hash = modeFnv(hash, words, sizeof(words));
    }
    if (classic != nullptr) {
      const uint32_t words[] = {classic->state, classic->eliminatedCount};
      hash = modeFnv(hash, words, sizeof(words));
      hash = modeFnv(hash, classic->out, sizeof(classic->out));
    }
    // The conditional yields a temporary copy of the pointer list, or an empty list without a gate
    // system, and the range-for keeps that temporary alive for the loop. The gates are hashed in
    // the order they were listed.
    for (const PointsGate* gate : gateSystem != nullptr ? gateSystem->gates : std::vector<PointsGate*>()) {
      const uint32_t words[] = {gate->state, gate->hasStar};
      hash = modeFnv(hash, words, sizeof(words));
    }
    if (trophies != nullptr)
      for (const TrophySlot& slot : trophies->trophySlots) {
        const Trophy* trophy = slot.trophy;
        // An empty slot still adds a pair, 99 and 0, so a trophy missing from one slot shows in
        // the hash and the later slots keep their place.
        const uint32_t words[] = {trophy != nullptr ? trophy->state : 99u, trophy != nullptr ? trophy->sequence : 0u};
        hash = modeFnv(hash, words, sizeof(words));
      }
    return hash;
  }

  // Lives as long as the fixture, so the worker sets that desc refers to are still there while the
  // base class tears the world down.
  KtTestWorkers workers;
  std::unique_ptr<RaceSystemPolePosition> pole;
  std::unique_ptr<RaceSystemElimination> elimination;
  std::unique_ptr<RaceSystemPointsGate> gateSystem;
  std::unique_ptr<RaceSystemCatchTheTrophy> trophies;
  std::unique_ptr<RaceSystemTimetrial> timeTrial;
  std::unique_ptr<RaceSystemFuel> fuel;
  std::unique_ptr<RaceSystemTotalRacing> totalRacing;
  std::unique_ptr<RaceSystemEliminationClassic> classic;
  std::unique_ptr<RaceSystemSlipstream> slipstreams;
  std::unique_ptr<RaceSystemRaceModifier> modifiers;
  uint8_t modifierFlags[RaceSettings::kModifiers] = {0, 0, 1, 1, 0, 0, 1};  // Punch Drunk, Monsoon, Rush Hour
  int32_t drafted = 0;  // kart frames in a slipstream
  int32_t horns = 0;
  KtGameObjectInstances gateObjects{&KtMemorySystem::getDefault()};
  // Plain pointers to instances made by defs, to be given back through defs.destroyInstance and
  // not deleted.
  std::vector<KtGameComponentHierarchy*> gateRoots;
};

TEST_P(RaceModeDeterminism, FortySecondsOfTheModesScriptedRaceGiveItsGoldenHash) {
  const int mode = std::get<0>(GetParam());
  modeRules(mode);
  useDrivingTuning();
  buildCircuitRoute();
  // Both seeds are fixed so that the random numbers do not depend on which tests ran earlier in
  // the same process.
  Utils::seedRandom(20261214u);
  spawnRace(20261214u);
  startMode(mode);
  flow.requestRestartAsHost();
  flow.requestState(eRaceStarting);
  // The limit of 600 frames, ten seconds, turns a start that never comes into a failed assertion
  // below instead of an endless loop.
  for (int frame = 0; frame < 60 * 10 && flow.getState() != eRaceRunning; ++frame) {
    step();
    stepMode();
  }
  ASSERT_EQ(flow.getState(), static_cast<uint32_t>(eRaceRunning)) << "five lights and the go delay";
  // The mode is part of the loop's condition, so the check runs for the time trial and is skipped
  // for the rest.
  for (int i = 0; i < kRaceKarts && mode == kTimeTrialMode; ++i)
    EXPECT_EQ(raceKarts[i]->getPowerupModule().heldKind, 5) << "kart " << i << " starts with the overdrive boost";
  int refuelled = 0;
  KtCaptureLog capture;  // the pick-ups' collections
  for (int frame = 0; frame < 60 * kSeconds; ++frame) {
    pedals(raceKarts[0], 0.9f, 0.0f, steerToLane(*raceKarts[0], 0.0f));  // the player's kart keeps to the centre line
    float tanks[kRaceKarts];
    // The tanks are noted before the step and compared after it. Burning just lowers them, so a
    // rise of more than 0.05, five units of the 100-unit tank, within one frame can only be a
    // refill. The sum counts kart frames with such a rise.
    for (int i = 0; i < kRaceKarts; ++i) tanks[i] = raceKarts[i]->getFuelModule().fuel;
    step();
    stepMode(frame);
    for (int i = 0; i < kRaceKarts; ++i) refuelled += raceKarts[i]->getFuelModule().fuel > tanks[i] + 0.05f ? 1 : 0;
  }
  int32_t out = 0;
  for (int i = 0; i < kRaceKarts; ++i) {
    out += raceKarts[i]->getProgress().eliminated;
    if (mode == kPoleMode || mode == kGatesMode) {
      EXPECT_GT(raceEntrants[i].score.points, 0) << "kart " << i << " scored";
    }
  }
  if (mode == kRefuelMode) {
    EXPECT_GE(refuelled, 1) << "the fuel pick-up refills a tank";
    EXPECT_TRUE(capture.contains("collects pick-up 7 (fuel)")) << "the track's fuel pick-up";
    // The module holds fuel as a fraction of the tank, so 0.6 is the starting 60 of 100. At 4
    // units a second that would last 15 s without a refill.
    for (int i = 0; i < kRaceKarts; ++i) EXPECT_LT(raceKarts[i]->getFuelModule().fuel, 0.6f) << "kart " << i << " burns fuel";
  } else if (mode == kTotalRacingMode) {
    int32_t awarded = 0;
    for (const Entrant& entrant : raceEntrants) awarded += entrant.score.points;
    // The lowest factor, 0.5, makes a badge worth at least 5 points, so thirteen badges bring at
    // least 65 whatever the positions were.
    EXPECT_GE(awarded, 13 * 5) << "thirteen badges of 10, scaled by position";
  }
  if (mode == kClassicMode) {
    int32_t best = 0;
    for (const Entrant& entrant : raceEntrants) best = std::max(best, entrant.score.points);
    EXPECT_GE(best, classic->victoryPoints) << "rounds were played until a winner reached the victory points";
    EXPECT_EQ(classic->state, static_cast<uint32_t>(RaceSystemEliminationClassic::kIdle)) << "and the match is over";
  }
  if (mode == kModifiersMode) {
    EXPECT_GT(drafted, 0) << "karts drafted each other";
    // Even with the longest gaps, horns at 3, 8, 13 s and so on would give eight in 40 s, so three
    // is a loose lower bound.
    EXPECT_GE(horns, 3) << "a horn every 2 to 5 s after the first at 3 s";
    EXPECT_EQ(modifiers->wetWeatherStarted, 1) << "the monsoon started with the race";
    EXPECT_NE(modifiers->punchDrunkTarget, nullptr);
  }
  if (mode == kTrophyMode) {
    // Ten points means at least two trophies of 5.
    EXPECT_GE(raceEntrants[0].score.points, 10) << "the leader on the centre line collects the trophies ahead";
    EXPECT_EQ(raceEntrants[0].score.points % 5, 0) << "trophies worth 5";
  }
  if (mode == kEliminationMode) {
    // One second of delay and two of warning put the first elimination at about 9 s and the sixth
    // at about 39 s. The seventh would fall at 45 s, after the run has ended, so two karts are
    // still racing.
    EXPECT_EQ(elimination->roundIndex, 6u) << "a round every 6 s after the start's delay and warning";
    EXPECT_EQ(out, 6) << "each round put one kart out";
    EXPECT_EQ(raceKarts[0]->getProgress().eliminated, 0) << "the player's kart keeps ahead of the pack's tail";
  }
  const uint64_t hash = hashMode();
  // Runs with and without workers are compared through the same constant, not with each other. On
  // a mismatch the message gives the new hash in hexadecimal, ready for the table.
  EXPECT_EQ(hash, kModeGoldenHash[mode]) << kModeNames[mode] << std::hex << " 0x" << hash << " (workers "
                                         << std::get<1>(GetParam()) << ")";
}

// Nine modes by two worker counts make eighteen tests.
INSTANTIATE_TEST_SUITE_P(Workers, RaceModeDeterminism,
                         ::testing::Combine(::testing::Values(kPoleMode, kEliminationMode, kGatesMode, kTrophyMode, kTimeTrialMode, kRefuelMode,
                                                              kTotalRacingMode, kClassicMode, kModifiersMode),
                                            ::testing::Values(0, 3)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                           // Gives names such as PolePosition_0Workers, which gtest needs to be
                           // unique within the suite.
                           return std::string(kModeNames[std::get<0>(info.param)]) + "_" +
                                  std::to_string(std::get<1>(info.param)) + "Workers";
                         });
} // namespace
