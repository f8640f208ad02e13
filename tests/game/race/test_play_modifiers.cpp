// The play modifiers: what each rule does to the entrant's data and undoes, ClowningAround's
// balloons, ScaredyCat's horn subscription and cooldown, FanCar's push, and the winner's mark at
// the race's stop.
#include "powerup_test_world.h"

#include "base/core/memory/kt_memory_system.h"
#include "framework/gamevalues/game_value_curve.h"
#include "framework/player.h"
#include "progression/modifiers/play_modifier_system.h"
#include "race/flow/race_manager.h"

#include <cstring>
#include <string>

namespace {
// Runs the play modifiers by name against entrant data, without a full race. A modifier writes
// flags and numbers through apply and takes them back through remove, while some also keep state
// that a step, an update or a bus message moves on. The fixture builds the modifier system on a
// counting pool for each test, so tuning fields changed in one test do not reach the next.
// Teardown requires that every block has been given back.
class PlayModifierTest : public PowerupTestWorld {
protected:
  void SetUp() override {
    PowerupTestWorld::SetUp();
    ASSERT_EQ(modifiers.initialiseWith(&pool), 0);
  }
  // The system shuts down before the blocks are counted, so any block still live at that point was
  // left behind by a modifier or the system.
  void TearDown() override {
    ASSERT_EQ(modifiers.shutdown(), 0);
    EXPECT_EQ(pool.liveBlocks(), 0u);
    PowerupTestWorld::TearDown();
  }
  template <class T>
  T& get(const char* name) {
    // The cast is unchecked and the pointer is dereferenced at once, so the name must exist and
    // belong to the class given as T.
    return *static_cast<T*>(modifiers.find(name));
  }
  void honk(Kart* kart) {
    // The header comes first, so its address is also that of the whole message, and the size
    // passed to post() covers the kart behind it.
    struct {
      MessageRecord header;
      Kart* kart;
    } message{{}, kart};
    bus->post(&message.header, "HONKHORN", sizeof(message));
  }
  KtFailingPool pool{KtMemorySystem::getDefault()};
  PlayModifierSystem modifiers;
};

// Every kind is compared, as flag and as number, so a rule that disturbs a kind outside its own
// row is caught too. The numbers must match exactly.
bool sameData(const PlayModifierData& a, const PlayModifierData& b) {
  for (int32_t k = 0; k < PlayModifierData::kKinds; ++k)
    if (a.getFlag(k) != b.getFlag(k) || a.getValue(k) != b.getValue(k)) return false;
  return true;
}

// A row with -1 for both flag and kind checks only the category and that remove() leaves the data
// as new. The table covers 18 of the 26 named modifiers.
TEST_F(PlayModifierTest, EachRuleChangesItsKindsAndRemovingRestoresThem) {
  const struct Case {
    const char* name;
    uint32_t category;
    int32_t flag;   // -1 none
    int32_t kind;   // a number that moves, -1 none
    float value;    // its value once applied
  } kCases[] = {
      {"StartlineBoost", 0, 1, -1, 0.0f},  {"IronKart", 0, 7, -1, 0.0f},        {"DangerSigns", 0, -1, 8, 2.0f},
      {"TriplesOnly", 0, 9, -1, 0.0f},     {"QualityProduct", 1, 14, -1, 0.0f}, {"StartOverdrive", 0, 17, -1, 0.0f},
      {"StBottleRocket", 0, 19, -1, 0.0f}, {"StWetWeather", 0, 18, -1, 0.0f},   {"BackOfThePack", 1, 20, -1, 0.0f},
      {"NoPickups", 1, 6, -1, 0.0f},       {"ElephantMan", 1, 14, -1, 0.0f},    {"DamagedStart", 1, 16, -1, 0.0f},
      {"ShockAbsorbers", 0, 3, -1, 0.0f},  {"AutoRepair", 0, 4, -1, 0.0f},      {"FragileChasisE", 2, -1, 2, 2.0f},
      {"ScaredyCat", 1, 10, -1, 0.0f},     {"PlayingDriver", 1, -1, -1, 0.0f},  {"ClowningAround", 0, -1, -1, 0.0f},
  };
  modifiers.activate();
  uint32_t named = 0;
  // Empty slots and modifiers with an empty name are passed over in the count.
  for (PlayModifier* m : modifiers.modifiers) named += m != nullptr && m->getName()[0] != '\0' ? 1 : 0;
  EXPECT_EQ(named, 26u);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PlayModifier* m = modifiers.find(c.name);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->category, c.category);
    // Each modifier gets its own data, so rows that share a flag, such as the two with 14, cannot
    // hide each other's failure.
    PlayModifierData data;
    const PlayModifierData fresh;
    m->apply(data);
    if (c.flag >= 0) {
      EXPECT_TRUE(data.getFlag(c.flag));
    }
    if (c.kind >= 0) {
      EXPECT_EQ(data.getValue(c.kind), c.value);
    }
    m->remove(data);
    EXPECT_TRUE(sameData(data, fresh));
  }
}

TEST_F(PlayModifierTest, ClowningAroundDropsABalloonEveryTimeLimitAtItsChance) {
  auto& clown = get<ClowningAround>("ClowningAround");
  // The steps are 0.5 s long, so a limit of 5 s is reached at frames 10 and 20 of the 20 run
  // below.
  clown.timeLimit = 5.0f, clown.minimumSpeed = 10.0f;
  const struct Case {
    // Only 100 and 0 are used as chances, so the outcome does not hang on a random draw. The last
    // row fails on speed instead, with 9 below the minimum of 10.
    float chance;
    float speed;
    uint32_t launches;
  } kCases[] = {{100.0f, 12.0f, 2}, {0.0f, 12.0f, 0}, {100.0f, 9.0f, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.chance + c.speed);
    clown.chance = c.chance;
    PlayModifierData data;
    clown.apply(data);
    uint32_t launches = 0;
    std::string when;
    // The frame number is turned into seconds by integer arithmetic: frame 10 gives 10 * 5 / 10 =
    // 5, and frame 20 gives 10.
    for (int frame = 1; frame <= 20; ++frame)
      if (clown.step(3, c.speed, 1.0f, 0.5f)) ++launches, when += std::to_string(frame * 5 / 10) + " ";
    EXPECT_EQ(launches, c.launches);
    if (c.launches == 2) {
      EXPECT_EQ(when, "5 10 ");
    }
  }
}

TEST_F(PlayModifierTest, ScaredyCatHearsHornsOnceAndIgnoresThemInItsCooldown) {
  auto& cat = get<ScaredyCat>("ScaredyCat");
  cat.minimumDistance = 1000.0f, cat.cooldownTime = 2.0f;
  const uint32_t hash = MessageSystem::hashName("HONKHORN");
  // The count is taken before the first apply and compared relatively, so other subscribers on the
  // bus do not matter.
  const uint32_t before = bus->getSubscriberCount(hash);
  cat.apply(entrants[1].playModifierData);
  cat.apply(entrants[2].playModifierData);
  EXPECT_EQ(bus->getSubscriberCount(hash), before + 1) << "subscribed once for two entrants";
  KartEventCount hits(*bus, "COLLISIONHIT");
  honk(karts[0]);
  EXPECT_EQ(cat.scares, 2u);
  EXPECT_EQ(hits.count, 2u);
  honk(karts[0]);
  EXPECT_EQ(cat.scares, 2u) << "both in their cooldown";
  // Two seconds use up the whole cooldown of both entrants. The next horn comes from entrant 1's
  // own kart, so only entrant 2 is scared and the total goes from 2 to 3.
  cat.update(2.0f);
  honk(karts[1]);
  EXPECT_EQ(cat.scares, 3u) << "the honking kart does not scare itself";
  // The subscription is shared: it stays while entrant 2 still uses the rule and ends with the
  // second remove.
  cat.remove(entrants[1].playModifierData);
  EXPECT_EQ(bus->getSubscriberCount(hash), before + 1);
  cat.remove(entrants[2].playModifierData);
  EXPECT_EQ(bus->getSubscriberCount(hash), before) << "unsubscribed with the last use";
}

TEST_F(PlayModifierTest, FanCarPushesWithTheCurveAtTheDistanceRatio) {
  auto& fan = get<FanCar>("FanCar");
  GameValueControlCurve curve(&KtMemorySystem::getDefault());
  for (float v : {0.0f, 1.0f, 0.6f, 0.2f, 0.0f}) ASSERT_EQ(curve.append(v), 0);
  fan.curve = &curve, fan.minimumDistance = 8.0f, fan.maxForce = 50.0f;
  // The curve is read at distance over minimumDistance and scaled by maxForce: 4 / 8 gives
  // position 0.5, times 50. Beyond 8 the force is 0.
  EXPECT_FLOAT_EQ(fan.forceAt(4.0f), GameValueCurve::sample(curve, 0.5f) * 50.0f);
  EXPECT_FLOAT_EQ(fan.forceAt(0.0f), GameValueCurve::sample(curve, 0.01f / 8.0f) * 50.0f) << "a distance of 0 counts as 0.01";
  EXPECT_EQ(fan.forceAt(8.5f), 0.0f);
  // The curve is a local while the modifier lives on until teardown, so the pointer must not be
  // left behind.
  fan.curve = nullptr;
}

TEST_F(PlayModifierTest, TheRaceStopMarksTheFirstPlayerAndDropsTheDefaultEntries) {
  RaceManager manager;
  Player player;
  entrants[1].player = &player;
  for (Entrant& e : entrants) EntrantIterator::add(&e);
  PlayModifier* iron = modifiers.find("IronKart");
  ASSERT_EQ(entrants[1].playModifiers.add(0, iron, 0), 0);
  ASSERT_EQ(entrants[1].playModifiers.add(1, iron, 2), 0);
  modifiers.applyToAllEntrants();
  EXPECT_TRUE(entrants[1].playModifierData.getFlag(7));
  // A mark is planted on an entrant that has no result, to show that the stop clears old marks as
  // well as setting the new one.
  entrants[3].playModifiers.marked = 1;
  (void)manager.results.addResult(&entrants[2], RaceResultRecord{});  // no player: passed over
  (void)manager.results.addResult(&entrants[1], RaceResultRecord{});
  // The switch is turned off first, so the 1 read afterwards must have been set by
  // onRaceDeactivate().
  modifiers.enabled = 0;
  modifiers.onRaceDeactivate();
  EXPECT_EQ(modifiers.enabled, 1) << "kept running after the race systems stop";
  EXPECT_EQ(entrants[1].playModifiers.marked, 1);
  EXPECT_EQ(entrants[2].playModifiers.marked, 0);
  EXPECT_EQ(entrants[3].playModifiers.marked, 0) << "every other mark cleared";
  EXPECT_EQ(entrants[1].playModifiers.count(0), 0u) << "key 0 dropped";
  EXPECT_EQ(entrants[1].playModifiers.count(1), 1u);
  entrants[1].playModifiers.removeByKey(2);
  // The player is a local and the entrants outlive this test, so the pointer is cleared and the
  // entrants leave the shared iterator.
  entrants[1].player = nullptr;
  for (Entrant& e : entrants) EntrantIterator::remove(&e);
}
} // namespace
