// The 72 unlock monitors: the registry in its order with the events each hears, and per family
// the race's records posted through the bus and the keys each racer is left with. Racers 0 and 1
// are local players with counters, 2 and 3 computer drivers without; ids are 100 + slot.
#include "kart_test_access.h"
#include "unlock_race_records.h"

#include "base/core/memory/kt_memory_system.h"
#include "framework/profile/race_event_state.h"
#include "kart/kart.h"
#include "progression/powerups/powerup_kind.h"
#include "progression/unlocks/unlock_monitor_catalogue.h"
#include "progression/unlocks/unlock_monitor_records.h"
#include "support/kt_capture_log.h"
#include "track/track_space.h"
#include "track/track_space_system.h"

#include <functional>
#include <string>

using namespace unlock_records;

// Drives one monitor at a time: attach() makes it, a script posts records or moves the clock, and
// keys() reads what each racer is left with. The karts, entries and track spaces are owned here,
// while the bus, race and entrants come from the base.
class UnlockMonitorCatalogueTest : public UnlockRaceRecords {
public:
  // the cases' scripts reach the fixture through a reference
  using UnlockRaceRecords::entrants;
  using UnlockRaceRecords::lead;
  using UnlockRaceRecords::post;
  using UnlockRaceRecords::race;
  using UnlockRaceRecords::second;

  void SetUp() override {
    UnlockRaceRecords::SetUp();
    // Kart and entrant are linked both ways. Most records name a racer by kart, while the keys and
    // counters are asked for by entrant.
    for (int i = 0; i < kEntrants; ++i) {
      m_karts[i] = std::make_unique<Kart>(nullptr);
      m_karts[i]->setEntrant(&entrants[i], false, false);
      entrants[i].kart = m_karts[i].get();
    }
    race->results.selectPrimary(RaceResultsTable::kFinishTime);
  }
  void TearDown() override {
    // The entries go first, so their monitors leave the bus while it still exists. Each entrant
    // then drops its kart pointer before the kart is freed, and the base, which owns the entrants,
    // is torn down last.
    m_entries.clear();
    for (int i = 0; i < kEntrants; ++i) {
      entrants[i].kart = nullptr;
      m_karts[i].reset();
    }
    // The track spaces exist only in a test that called threeChains().
    if (m_tracks != nullptr) {
      EXPECT_EQ(m_tracks->shutdown(), 0);
    }
    m_tracks.reset();
    UnlockRaceRecords::TearDown();
  }

  // A monitor by name on a new positive-action entry; the local racers' counters made afresh
  // for it, its per-racer words cleared as a race enter would.
  UnlockEventMonitor* attach(const char* name, const char* p1, const char* p2, const char* p3, float timer = -1.0f) {
    // Destroying the previous entry takes its monitor off the bus, so only the new monitor hears
    // what a case posts. Pointers from an earlier attach() are dead after this.
    m_entries.clear();
    UnlockCounterSlots::resetRow(0);
    m_entries.push_back(std::make_unique<UnlockEntry>(unlocks.get(), false, 1, 0, false, UnlockEntrySource::PositiveAction, 0,
                                                      0, 0, false, UnlockLogic::Immediate));
    const char* texts[3] = {p1, p2, p3};
    // The result is null when the monitor refuses its data. Otherwise the entry owns it, and the
    // pointer lasts until the entries are next cleared.
    UnlockEventMonitor* monitor = m_entries.back()->attachMonitor(unlocks->findMonitor(name), texts, timer, 0.0f);
    // The counters are released and prepared again only now that the new monitor is attached. The
    // reset may itself add an occurrence, as "Fuel" and "Kart Position" show, so a racer can hold
    // a key before any record is posted.
    for (int i = 0; i < kEntrants; ++i) {
      unlocks->releaseEntrant(&entrants[i]);
      unlocks->prepareEntrant(&entrants[i]);
      if (monitor != nullptr) monitor->resetCounters(&entrants[i], 1, nullptr);
    }
    // The clock and the results start afresh for each case; several monitors compare race times,
    // and an old time would distort their windows.
    race->raceTime = 0.0f;
    race->results.clear();
    return monitor;
  }
  // A key's meaning depends on the monitor: an opponent's id such as 102 for slot 2, a total, a
  // kind, or -1. Without a monitor the list is empty.
  std::vector<int32_t> keys(int racer) const {
    std::vector<int32_t> k;
    const UnlockEventMonitor* m = monitor();
    for (uint32_t i = 0; m != nullptr && i < m->keyCount(&entrants[racer]); ++i) k.push_back(m->keyAt(&entrants[racer], i));
    return k;
  }
  UnlockEventMonitor* monitor() const { return m_entries.empty() || m_entries[0]->monitors.empty() ? nullptr : m_entries[0]->monitors[0].get(); }
  // The race clock moves before the monitor is updated, so a monitor that reads raceTime and one
  // that adds up dt see the same step.
  void update(float dt) {
    race->raceTime += dt;
    if (UnlockEventMonitor* m = monitor()) m->update(dt);
  }
  // A negative slot gives a null kart, which lets hit() post a record without an attacker or a
  // victim.
  Kart* kart(int i) const { return i < 0 ? nullptr : m_karts[i].get(); }
  template <class R>
  void send(const char* event, R record) {
    // The size passed is that of the whole record, not of its header. The record is a local copy,
    // which suffices because the monitors handle a post before it returns; the cases read the keys
    // straight after sending.
    bus->post(&record.header, event, sizeof(record));
  }
  // stamp matters to "Weapon Same", which counts hits together only when their stamps are equal.
  // Other cases leave it at 0.
  void hit(int32_t kind, int attacker, int victim, uint32_t altFire = 0, int32_t count = 0, float length = 0.0f, float stamp = 0.0f) {
    send("ACTUALWEAPONHIT", WeaponHit{{}, kind, kart(attacker), kart(victim), altFire, count, length, stamp});
  }
  void collide(int a, int b) { send("KARTTOKARTCOLLISION", KartPair{{}, kart(a), kart(b)}); }
  // The times, not the order of the list, are meant to decide the ranking. A failed assert leaves
  // only this helper, and the script that called it goes on.
  void finishOrder(std::initializer_list<std::pair<int, float>> order) {
    for (const auto& [racer, time] : order) {
      RaceResultRecord record;
      record.finishTime = time;
      ASSERT_NE(race->results.addResult(&entrants[racer], record), nullptr);
    }
  }
  // Three shortcut chains of one volume each in track space 0 (unlinked: the monitor counts them).
  void threeChains() {
    // Call this once per test: TearDown() shuts down only the system held at the end.
    m_tracks = std::make_unique<TrackSpaceSystem>();
    ASSERT_EQ(m_tracks->create(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault()), 0);
    TrackSpace& space = *m_tracks->getTrackSpace(0);
    const float width[2] = {-5.0f, 5.0f}, height[2] = {-5.0f, 5.0f};
    // Each volume gets a shortcut route of its own numbered i, so the chains are 0, 1 and 2. Their
    // frames stand at x = 0, 10 and 20.
    for (uint32_t i = 0; i < 3; ++i) {
      KtMatrix4 frame;
      frame.col[3] = {10.0f * static_cast<float>(i), 0.0f, 0.0f, 1.0f};
      ASSERT_NE(space.addVolume(space.addRoute(TrackSpaceVolumeList::kShortcut, i), 0, frame, width, width, height), nullptr);
    }
  }

  // Only racers 0 and 1 have expected keys, since run() demands that the computer racers hold
  // none. The params are texts the monitor parses itself, such as the comparison "<10".
  struct Case {
    const char* name;
    const char* params[3];
    std::function<void(UnlockMonitorCatalogueTest&)> script;
    std::vector<int32_t> expected[2];  // racers 0 and 1
  };
  // Every case gets a new monitor, clock and result table, but all share one fixture. Kart state,
  // raceFlowState and profiles are not reset between cases, so a script must restore what would
  // disturb a later one. A failed attach ends the whole run.
  void run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " " << c.params[0] << "," << c.params[1] << "," << c.params[2]);
      ASSERT_NE(attach(c.name, c.params[0], c.params[1], c.params[2]), nullptr);
      c.script(*this);
      // The comparison covers order and number as well as values, so a key entered twice fails the
      // case.
      for (int r = 0; r < 2; ++r) EXPECT_EQ(keys(r), c.expected[r]) << "racer " << r;
      for (int r = 2; r < kEntrants; ++r) EXPECT_TRUE(keys(r).empty()) << "computer racer " << r;
    }
  }

  std::unique_ptr<Kart> m_karts[kEntrants];
  std::vector<std::unique_ptr<UnlockEntry>> m_entries;
  std::unique_ptr<TrackSpaceSystem> m_tracks;
};

using V = std::vector<int32_t>;

TEST_F(UnlockMonitorCatalogueTest, RegistryBuildsEachNameInOrderOnItsEvents) {
  // A row that lists one event leaves events[1] null, which the loops below take as an unused
  // channel.
  struct Row {
    const char* name;
    const char* events[2];
  } const rows[kUnlockMonitorCount] = {
      {"Kart Position", {"TRACKPOSITIONCHANGED"}}, {"Honk Horn", {"HONKHORN"}},
      {"Weapon Hit Count Reset", {"ACTUALWEAPONHIT"}}, {"Weapon Hit Count", {"ACTUALWEAPONHIT"}},
      {"Powerup Use", {"POWERUPUSED"}}, {"Race_State", {"RACE_FLOW_FINISHED", "RACE_FLOW_BEGIN"}},
      {"Nemesis", {"TRIGGERNEMESIS"}}, {"Opponent_Lapped", {"OPPONENTLAPPED"}}, {"Overtake", {"OVERTAKEOPPONENT"}},
      {"Weapon Hit Extra", {"ACTUALWEAPONHIT"}}, {"Slipstream", {"SLIPSTREAMING"}}, {"Boost", {"BOOSTAPPLIED"}},
      {"Teleport", {"ENDTELEPORT"}}, {"Altfire Hit", {"ACTUALWEAPONHIT"}}, {"Kartcollision", {"KARTTOKARTCOLLISION"}},
      {"Pickup Receive", {"PICKUP"}}, {"Damagestate", {"DAMAGESTATECHANGED"}}, {"Switchroute", {"KARTSHORTCUTCHAIN"}},
      {"Multihit", {"ACTUALWEAPONHIT"}}, {"Fuel", {"FUELCHANGE"}}, {"Share", {"PICKUP"}}, {"Elimination", {"KARTELIMINATED"}},
      {"Tailgate", {"HATSHORTCUT"}}, {"Timetrial", {"TIMETRIALLAP"}}, {"Weapon Hit Opponent", {"ACTUALWEAPONHIT"}},
      {"Last Hit", {"ACTUALWEAPONHIT", "KARTTOKARTCOLLISION"}}, {"Reset", {"KARTRESETTRIGGERED"}},
      {"Slowing Terrain", {"KARTONROUGHGROUND", "RACE_EVENT_LAP_COUNT_CHANGED"}}, {"Headache", {"WHEELKARTCOLLISION"}},
      {"Defend", {"ATTACKDEFENDED"}}, {"Contended", {"RACE_FLOW_FINISHED"}}, {"Team Ranking", {"RACE_FLOW_FINISHED"}},
      {"Powerup Affect", {"POWERUPUSED", "ACTUALWEAPONHIT"}}, {"Weapon Same", {"ACTUALWEAPONHIT"}},
      {"Points", {"SCOREINCREASE"}}, {"Finish", {"RACE_FLOW_FINISHED"}}, {"Championship Finish", {"CHAMPIONSHIPFINISH"}},
      {"Finish Multi", {"RACE_FLOW_FINISHED"}}, {"Finish Info", {"RACE_FLOW_FINISHED", "RACE_EVENT_DRIVER_FINISHED"}},
      {"Weapon Hit Conditional", {"ACTUALWEAPONHIT"}}, {"Trap", {"TRAPBUBBLEFIXED"}}, {"Hazard", {"ACTUALWEAPONHIT"}},
      {"Gate", {"GATECOLLISION"}}, {"Cumulated Points", {"SCOREINCREASE"}}, {"Safety Car", {"ACTUALWEAPONHIT"}},
      {"Distance Driven", {"DISTANCEDRIVEN"}}, {"Jump", {"KARTJUMP"}}, {"Chain Boost", {"BOOSTAPPLIED"}},
      {"Chain Hit", {"ACTUALWEAPONHIT"}}, {"Position Time", {"TRACKPOSITIONCHANGED"}},
      {"Gate Time", {"GATECOLLISION", "GATEMULTIPLIERLOST"}}, {"Driver Level", {"LEVELCHANGED"}},
      {"License", {"LICENSECHANGED"}}, {"Item Bought", {"ITEMBOUGHT"}}, {"Gate Purchased", {"GATEPURCHASED"}},
      {"Stars Picked Up", {"RESOURCEPICKEDUP"}}, {"Damage", {"KARTDAMAGESDEALT"}}, {"PlayAssist", {"RACE_FLOW_FINISHED"}},
      {"Perk", {"RACE_FLOW_FINISHED"}}, {"Difficulty", {"RACE_FLOW_FINISHED"}}, {"CustomEvent", {"RACE_FLOW_START"}},
      {"AcquirePerk", {"PERKACQUIRED"}}, {"Liveries", {"RACE_FLOW_FINISHED"}}, {"PlayerLevel", {"RESULTCOMPUTED"}},
      {"BossBattle", {"RESULTCOMPUTED"}}, {"RaceFantasy", {"RACE_FLOW_FINISHED"}}, {"StarRating", {"RESULTCOMPUTED"}},
      {"DailyChallengeCompleted", {"RESULTCOMPUTED"}}, {"DriftBoostCharged", {"DRIFTBOOSTCHARGED"}},
      {"ShortcutGate", {"SHORTCUTGATEPURCHASED"}}, {"MatchingNationalDriver", {"RACE_FLOW_FINISHED"}}, {"VIP", {"ISVIP"}}};
  const UnlockMonitorCatalogueRow* catalogue = unlockMonitorCatalogue();
  // Position matters here: row i must match catalogue entry i in name and maker. A new monitor
  // needs its row at the same place; with a row too few, the last name would be null and the
  // comparison would fail.
  for (uint32_t i = 0; i < kUnlockMonitorCount; ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.name);
    EXPECT_STREQ(catalogue[i].name, row.name);
    ASSERT_EQ(unlocks->findMonitor(row.name), catalogue[i].make);
    // Neighbours can share an event, as "Weapon Hit Count Reset" and "Weapon Hit Count" do. If the
    // old monitor were still counted in before, attach() would remove one subscriber and add one,
    // and the expected increase of 1 would not show.
    m_entries.clear();  // the last row's monitor leaves the bus first
    uint32_t before[2] = {};
    for (int c = 0; c < 2; ++c)
      if (row.events[c] != nullptr) before[c] = bus->getSubscriberCount(MessageSystem::hashName(row.events[c]));
    // Three times "1" is data that every monitor accepts. Zeros would not do: "Chain Hit" refuses
    // a third parameter of 0 and "Cumulated Points" a second of 0.
    UnlockEventMonitor* made = attach(row.name, "1", "1", "1");
    ASSERT_NE(made, nullptr);
    // The text of typeid().name() depends on the compiler and may hold more than the class name,
    // so the name is searched for within it.
    const std::string className = typeid(*made).name();
    EXPECT_NE(className.find(catalogue[i].className), std::string::npos) << className;
    for (int c = 0; c < 2; ++c) {
      if (row.events[c] == nullptr) {
        EXPECT_EQ(made->channels[c].hash, 0u) << "channel " << c << " stays unused";
        continue;
      }
      EXPECT_STREQ(made->channels[c].name, row.events[c]) << "channel " << c;
      const uint32_t hash = MessageSystem::hashName(row.events[c]);
      // a monitor whose two channels hear one event ("Last Hit" and "Powerup Affect" do not)
      EXPECT_EQ(bus->getSubscriberCount(hash), before[c] + 1);
    }
  }
  m_entries.clear();
  // The bus is asked, not the entry list, so a monitor that was destroyed without unsubscribing
  // would show up here.
  EXPECT_EQ(bus->getSubscriberCount(MessageSystem::hashName("ACTUALWEAPONHIT")), 0u) << "every monitor left the bus";
  EXPECT_EQ(unlocks->findMonitor(""), nullptr);
  EXPECT_EQ(unlocks->findMonitor("Kart position"), nullptr) << "names match exactly";
}

TEST_F(UnlockMonitorCatalogueTest, CombatAndRivalMonitors) {
  run({
      // two contacts within 0.2 s are one, and a 200 ms window never counts
      {"Kartcollision", {"1", "200", "0"}, [](auto& f) { f.collide(0, 2), f.collide(0, 2); }, {V{}, V{}}},
      {"Kartcollision",
       {"2", "1000", "1"},
       [](auto& f) {
         f.collide(0, 2), f.collide(0, 3);  // any opponent, even within 0.2 s
         // One contact each with racers 2 and 3 makes the two that are wanted. They belong to no
         // single opponent, so the key is -1 and not an id.
         EXPECT_EQ(f.keys(0), V{-1});
         f.update(1.1f);  // the window ends: -1 withdrawn
       },
       {V{}, V{}}},
      {"Kartcollision",
       {"3", "2000", "0"},
       [](auto& f) {
         // The contacts fall at 0, 0.5 and 1.0 s: more than 0.2 s apart, so each counts, and all
         // within the 2 s window. The clock then goes from 1.5 to 3.5 s, by when all three are too
         // old and the key is withdrawn.
         for (int i = 0; i < 3; ++i) f.collide(0, 2), f.update(0.5f);
         EXPECT_EQ(f.keys(0), V{102});
         f.update(2.0f);
       },
       {V{}, V{}}},
      {"Chain Hit",
       {"-1", "<10", "3"},
       [](auto& f) {
         for (float t : {1.0f, 2.0f}) f.race->raceTime = t, f.hit(kHomingProjectile, 0, 2);
         EXPECT_TRUE(f.keys(0).empty()) << "the first two hits never count";
         // The third hit lands on another racer and still completes the chain of 3, so a change of
         // victim does not break it.
         f.race->raceTime = 3.0f, f.hit(kHomingProjectile, 0, 3);
       },
       {V{-1}, V{}}},
      {"Chain Hit",
       {"-1", "<10", "3"},
       [](auto& f) {
         // The last hit comes 10 s after the second and 11 s after the first. Neither is below 10,
         // so the chain does not reach 3.
         for (float t : {1.0f, 2.0f, 12.0f}) f.race->raceTime = t, f.hit(kHomingProjectile, 0, 2);
       },
       {V{}, V{}}},
      {"Weapon Hit Count",
       {"18", ">1280", "1"},
       [](auto& f) {
         for (int i = 1; i <= 4; ++i) {
           // Repeated hits on one victim leave a single 102, not one per hit.
           f.race->raceTime = static_cast<float>(i), f.hit(kBalloon, 0, 2);
           EXPECT_EQ(f.keys(0), V{102}) << "hit " << i;
         }
         f.hit(kBalloon, 0, 2);  // the fifth reaches the cap of 5
       },
       {V{}, V{}}},
      {"Weapon Hit Count",
       {"18", ">0", "0"},
       [](auto& f) {
         // The early hit is lost for good: racer 0 still has no key at the end. With a third
         // parameter of 0 the key is -1, where the case above gave the victim's id.
         f.race->raceTime = 0.1f, f.hit(kBalloon, 0, 2);
         EXPECT_TRUE(f.keys(0).empty()) << "never in the first 0.2 s";
         f.race->raceTime = 1.0f, f.hit(kBalloon, 1, 3);
       },
       {V{}, V{-1}}},
      {"Damage",
       {">9", "0", "0"},
       [](auto& f) {
         // The second kart is credited. The total goes 4, 8, 12 and passes 9 only at the third
         // record, and the key is that total.
         for (int i = 0; i < 3; ++i) f.send("KARTDAMAGESDEALT", DamagesDealt{{}, f.kart(2), f.kart(0), 4.0f});
         // These 40 points would be far over the limit, but damage to oneself adds nothing, so
         // racer 1 ends without a key.
         f.send("KARTDAMAGESDEALT", DamagesDealt{{}, f.kart(1), f.kart(1), 40.0f});  // on itself
       },
       {V{12}, V{}}},
      {"Hazard", {"0", "0", "0"}, [](auto& f) { f.hit(kBalloon, 2, 3); }, {V{103}, V{103}}},
      {"Multihit", {"1", ">1", "1000"}, [](auto& f) { f.hit(kHomingProjectile, 0, 2), f.hit(kHomingProjectile, 0, 2); }, {V{2}, V{}}},
      {"Powerup Use",
       {"18", "1", "0"},
       [](auto& f) {
         // The key here is the kind of powerup used, not a racer's id.
         f.send("POWERUPUSED", PowerupUsed{{}, kOverdrive, f.kart(0)});
         f.send("POWERUPUSED", PowerupUsed{{}, kOverdrive, f.kart(2)});  // a computer racer has no counters
         f.send("POWERUPUSED", PowerupUsed{{}, kOverdrive, nullptr});
       },
       {V{kOverdrive}, V{}}},
      {"Altfire Hit",
       {"1", "1", "0"},
       [](auto& f) {
         f.hit(kTripleHomingProjectile, 0, 2, 1);
         // This hit has the alt fire flag too, yet it adds no 103. In the next record the kind is
         // a homing projectile but the flag is 0, so racer 1 gets nothing either.
         f.hit(kBubbleTrap, 0, 3, 1);
         f.hit(kHomingProjectile, 1, 3, 0);
         f.hit(kHomingProjectile, -1, 0, 1);  // no attacker
         f.hit(kHomingProjectile, 1, -1, 1);  // no victim
       },
       {V{102}, V{}}},
      {"Nemesis",
       {"0", "0", "0"},
       [](auto& f) { f.send("TRIGGERNEMESIS", TriggerNemesis{{}, &f.entrants[0], &f.entrants[1], 0, 1}); },
       {V{101}, V{}}},
      {"Last Hit",
       {"1", "0", "0"},
       [](auto& f) {
         f.collide(0, 2);
         EXPECT_EQ(f.keys(0), V{102});
         // Racer 1's hit on the same victim takes the key away from racer 0. Contacts and weapon
         // hits feed one record of who touched racer 2 last.
         f.hit(kHomingProjectile, 1, 2);
       },
       {V{}, V{102}}},
      {"Defend",
       {"0", ">5", "0"},
       [](auto& f) {
         // The last value is compared with ">5": 10 passes and leaves the other kart's id, 103,
         // while 2 does not.
         f.send("ATTACKDEFENDED", AttackDefended{{}, f.kart(0), f.kart(3), 10.0f});
         f.send("ATTACKDEFENDED", AttackDefended{{}, f.kart(1), f.kart(3), 2.0f});
       },
       {V{103}, V{}}},
      {"Weapon Same",
       {"18", ">1", "0"},
       [](auto& f) {
         // Racer 0's two hits on racer 2 carry the same stamp and make the two that ">1" asks for.
         // Racer 1's stamps differ, 5 and 6, so each hit stands alone.
         f.hit(kTripleHomingProjectile, 0, 2, 0, 0, 0.0f, 5.0f), f.hit(kTripleHomingProjectile, 0, 2, 0, 0, 0.0f, 5.0f);
         f.hit(kTripleHomingProjectile, 1, 2, 0, 0, 0.0f, 5.0f), f.hit(kTripleHomingProjectile, 1, 2, 0, 0, 0.0f, 6.0f);
       },
       {V{102}, V{}}},
      {"Headache",
       {"1", "0", "0"},
       [](auto& f) {
         f.send("WHEELKARTCOLLISION", KartPair{{}, f.kart(0), f.kart(3)});
         // The clock is checked on both sides of the delay: at 0.4 s there is no key yet, at 0.6 s
         // there is.
         f.update(0.4f);
         EXPECT_TRUE(f.keys(0).empty()) << "half a second later";
         f.update(0.2f);
       },
       {V{103}, V{}}},
  });
}

TEST_F(UnlockMonitorCatalogueTest, DrivingAndTrackMonitors) {
  run({
      {"Boost",
       {"1", "0", "0"},
       [](auto& f) {
         f.send("BOOSTAPPLIED", BoostApplied{{}, 0x04000000u, f.kart(0), 1});
         f.send("BOOSTAPPLIED", BoostApplied{{}, 0x40000000u, f.kart(1), 0});  // its end
         EXPECT_TRUE(f.keys(0).empty() && f.keys(1).empty()) << "bit 30, not 0x04000000, and only as it starts";
         // The value has bit 2 set besides bit 30 and still counts, so the monitor tests the bit
         // and does not compare the whole word.
         f.send("BOOSTAPPLIED", BoostApplied{{}, 0x40000004u, f.kart(0), 1});
       },
       {V{-1}, V{}}},
      {"Chain Boost",
       {">2", "0", "0"},
       [](auto& f) {
         // The monitor looks at the kart's own boost type as each record arrives, so it must be
         // set before posting. With a boost running the chain grows 1, 2, 3 and passes ">2" at the
         // third.
         KartTestAccess::boostType(*f.kart(0)) = 1;  // each starts while one still runs
         for (int i = 0; i < 2; ++i) f.send("BOOSTAPPLIED", BoostApplied{{}, 1u, f.kart(0), 1});
         EXPECT_TRUE(f.keys(0).empty());
         f.send("BOOSTAPPLIED", BoostApplied{{}, 1u, f.kart(0), 1});
         KartTestAccess::boostType(*f.kart(1)) = 0;  // a pause restarts the chain at 1
         // With no boost running each record sets the chain back to 1, so three of them never get
         // past 2.
         for (int i = 0; i < 3; ++i) f.send("BOOSTAPPLIED", BoostApplied{{}, 1u, f.kart(1), 1});
       },
       {V{-1}, V{}}},
      {"Switchroute",
       {"1", "1", "0"},
       [](auto& f) {
         f.threeChains();
         // attach() reset the counters before the chains existed, so the reset is run again now.
         // Without it the monitor would not know that there are three to take.
         f.monitor()->resetCounters(&f.entrants[0], 1, nullptr);  // slot 0's reset counts the chains
         for (int32_t chain : {0, 1, 1, 0}) f.send("KARTSHORTCUTCHAIN", KartInt{{}, f.kart(1), chain});
         EXPECT_TRUE(f.keys(1).empty()) << "taking a chain twice counts it once";
         // Chains 0 and 1 were two of the three; chain 2 completes the set.
         f.send("KARTSHORTCUTCHAIN", KartInt{{}, f.kart(1), 2});
       },
       {V{}, V{-1}}},  // no tracks table: the track index is -1
      {"Fuel",
       {"<10", "1", "0"},
       [](auto& f) {
         EXPECT_EQ(f.keys(0), V{-1}) << "the reset starts with an occurrence";
         // A raw 0.5 would already be below 10, so the fuel is compared in percent: 50 keeps the
         // key, and the later 0.05, or 5 percent, withdraws it. Racer 1 gets no record and keeps
         // the key from the reset.
         f.send("FUELCHANGE", KartValue{{}, f.kart(0), 0.5f});
         EXPECT_EQ(f.keys(0), V{-1});
         f.send("FUELCHANGE", KartValue{{}, f.kart(0), 0.05f});
       },
       {V{}, V{-1}}},
      {"Distance Driven",
       {">99", "0", "0"},
       [](auto& f) {
         // 60 + 60 = 120 is over 99, and the total becomes the key. Racer 1's single 60 is not
         // enough.
         for (int i = 0; i < 2; ++i) f.send("DISTANCEDRIVEN", KartValue{{}, f.kart(0), 60.0f});
         f.send("DISTANCEDRIVEN", KartValue{{}, f.kart(1), 60.0f});
       },
       {V{120}, V{}}},
      {"Slowing Terrain",
       {"<1", ">0", "1"},
       [](auto& f) {
         f.send("RACE_EVENT_LAP_COUNT_CHANGED", KartOnly{{}, f.kart(0)});  // the start: lap 0
         f.send("RACE_EVENT_LAP_COUNT_CHANGED", KartOnly{{}, f.kart(0)});
         EXPECT_EQ(f.keys(0), V{-1}) << "a lap without rough ground";
         // One touch of rough ground spoils the lap now running. The lap message that follows then
         // withdraws the key earned by the lap before.
         f.send("KARTONROUGHGROUND", KartOnly{{}, f.kart(0)});
         f.send("RACE_EVENT_LAP_COUNT_CHANGED", KartOnly{{}, f.kart(0)});
       },
       {V{}, V{}}},
      {"Gate Time",
       {">1", ">1", "0"},
       [](auto& f) {
         f.send("GATECOLLISION", GateCollision{{}, f.kart(1), 0, 2, 1, 1.0f});
         f.update(1.0f), f.update(1.0f);  // 2 s held: counted, 1 s carried on
         // The loss comes while 1 s is still held. The list ends with two entries: the -1 counted
         // earlier and kNoKey.
         f.send("GATEMULTIPLIERLOST", KartOnly{{}, f.kart(1)});
         f.update(1.0f);  // the condition ended with time held
       },
       {V{}, V{-1, UnlockMonitor::kNoKey}}},
      {"Stars Picked Up",
       {">4", "0", "0"},
       [](auto& f) {
         // 3 + 3 + 2 = 8 is over 4, and the total is the key. The 50 posted next have kind 4
         // instead of 3; if they counted, the key would be 58.
         for (int32_t n : {3, 3, 2}) f.send("RESOURCEPICKEDUP", ResourcePickedUp{{}, &f.entrants[0], 3, n});
         f.send("RESOURCEPICKEDUP", ResourcePickedUp{{}, &f.entrants[0], 4, 50});  // gems
       },
       {V{8}, V{}}},
      {"Pickup Receive",
       {"1", ">1", "0"},
       [](auto& f) {
         for (int32_t kind : {2, 1, 0}) f.send("PICKUP", Pickup{{}, kind, 0, f.kart(0), nullptr, nullptr});
       },
       {V{2}, V{}}},
      {"Share",
       {"0", "0", "0"},
       [](auto& f) {
         // Only the address is used, to say which object was shared. The same record posted twice
         // leaves one key on each side: 101 for racer 0 and 100 for racer 1. Without a partner
         // nothing is added.
         int object = 0;
         for (int i = 0; i < 2; ++i) f.send("PICKUP", Pickup{{}, 4, 0, f.kart(0), f.kart(1), &object});
         f.send("PICKUP", Pickup{{}, 4, 0, f.kart(0), nullptr, &object});
       },
       {V{101}, V{100}}},
      {"Reset", {"0", "0", "0"}, [](auto& f) { f.send("KARTRESETTRIGGERED", KartOnly{{}, f.kart(3)}); }, {V{103}, V{103}}},
      {"Honk Horn", {"0", "0", "0"}, [](auto& f) { f.send("HONKHORN", KartOnly{{}, f.kart(1)}); }, {V{}, V{-1}}},
      {"Gate Purchased",
       {"0", "0", "0"},
       [](auto& f) { f.send("GATEPURCHASED", RacerOnly{{}, &f.entrants[0]}), f.send("GATEPURCHASED", RacerOnly{{}, nullptr}); },
       {V{-1}, V{}}},
  });
}

TEST_F(UnlockMonitorCatalogueTest, PositionAndRaceResultMonitors) {
  run({
      {"Kart Position",
       {">1", "1", "0"},
       [](auto& f) {
         EXPECT_EQ(f.keys(1), V{-1}) << "the reset adds an occurrence";
         // Positions in the record start at 0, so 1 means second place. That meets ">1" and
         // withdraws the key from the reset; racer 0 gets no record and keeps its own.
         f.send("TRACKPOSITIONCHANGED", PositionChanged{{}, f.kart(1), 0, 1});  // to second place
       },
       {V{-1}, V{}}},
      {"Kart Position",
       {"<4", "0", "0"},
       [](auto& f) {
         // The new position counts, not the old one: 2 is third place and passes "<4", while the 3
         // in the next record is fourth and does not.
         f.send("TRACKPOSITIONCHANGED", PositionChanged{{}, f.kart(0), 5, 2});
         f.send("TRACKPOSITIONCHANGED", PositionChanged{{}, f.kart(1), 2, 3});  // fourth
       },
       {V{-1}, V{}}},
      {"Overtake",
       {"1", "3000", "100"},
       [](auto& f) {
         f.send("OVERTAKEOPPONENT", KartPair{{}, f.kart(0), f.kart(2)});
         f.send("OVERTAKEOPPONENT", KartPair{{}, f.kart(1), f.kart(3)});
         // An overtake must hold for 3000 ms. At 2 s neither has, and racer 3 then takes racer 1's
         // place back. At 3.5 s only racer 0's has lasted, and its key is the overtaken racer,
         // 102.
         f.update(2.0f);
         f.send("OVERTAKEOPPONENT", KartPair{{}, f.kart(3), f.kart(1)});  // overtaken back first
         f.update(1.5f);
       },
       {V{102}, V{}}},
      {"Cumulated Points",
       {">15", "30", "0"},
       [](auto& f) {
         f.race->raceTime = 1.0f, f.send("SCOREINCREASE", ScoreIncrease{{}, &f.entrants[0], 10, nullptr});
         f.race->raceTime = 20.0f, f.send("SCOREINCREASE", ScoreIncrease{{}, &f.entrants[1], 10, nullptr});
         // Racer 0's two tens lie 34 s apart, more than the window of 30 s, so 10 is all that
         // counts against ">15". Racer 1's lie 20 s apart and give 20.
         f.race->raceTime = 35.0f, f.send("SCOREINCREASE", ScoreIncrease{{}, &f.entrants[0], 10, nullptr});
         EXPECT_TRUE(f.keys(0).empty()) << "points 34 s old have dropped out";
         f.race->raceTime = 40.0f, f.send("SCOREINCREASE", ScoreIncrease{{}, &f.entrants[1], 10, nullptr});
       },
       {V{}, V{-1}}},
      {"Team Ranking", {"0", "0", "0"}, [](auto& f) { f.finishOrder({{0, 10.0f}, {1, 11.0f}}), f.post("RACE_FLOW_FINISHED"); }, {V{}, V{}}},
      {"Finish",
       {"0", "<3", "1"},
       [](auto& f) { f.finishOrder({{2, 9.0f}, {1, 10.0f}, {3, 11.0f}, {0, 12.0f}}), f.post("RACE_FLOW_FINISHED"); },
       {V{}, V{}}},  // no tracks table: nothing
      {"Contended",
       {"0", "<500", "0"},
       [](auto& f) { f.finishOrder({{2, 9.0f}, {1, 9.4f}, {0, 10.0f}}), f.post("RACE_FLOW_FINISHED"); },
       {V{}, V{102}}},
      {"Championship Finish",
       {">2", "0", "0"},
       [](auto& f) {
         // The 3 passes ">2", and the 7 becomes the key.
         f.send("CHAMPIONSHIPFINISH", ChampionshipFinish{{}, &f.entrants[0], 7, 3});
         f.send("CHAMPIONSHIPFINISH", ChampionshipFinish{{}, &f.entrants[1], 8, 3});  // not the lead player's
       },
       {V{7}, V{}}},
      {"Race_State", {"2", "0", "0"}, [](auto& f) { f.race->raceFlowState = 5, f.post("RACE_FLOW_FINISHED"); }, {V{-1}, V{-1}}},
      {"Elimination",
       {"<2", "0", "0"},
       [](auto& f) {
         // Positions count from 0 and the record gives 3 for the eliminated kart. Racer 0 is one
         // place away, 3 - 2 = 1, which is below 2; racer 1 is three away and gets no key.
         f.kart(0)->getRacePosition().position = 2;
         f.kart(1)->getRacePosition().position = 0;
         f.send("KARTELIMINATED", KartInt{{}, f.kart(3), 3});
       },
       {V{103}, V{}}},
  });
}

TEST_F(UnlockMonitorCatalogueTest, ProfileAndPlayerMonitors) {
  run({
      {"Driver Level",
       {"8", ">0", "1"},
       [](auto& f) {
         f.send("LEVELCHANGED", LevelChanged{{}, f.lead, 8, 3});
         // This record carries 6 where the monitor wants 8, so racer 1 has no key. The next case
         // asks for -1, which accepts the same record and leaves the 3 as the key.
         f.send("LEVELCHANGED", LevelChanged{{}, f.second, 6, 3});
       },
       {V{8, 9}, V{}}},
      {"Driver Level", {"-1", ">2", "0"}, [](auto& f) { f.send("LEVELCHANGED", LevelChanged{{}, f.second, 6, 3}); }, {V{}, V{3}}},
      {"DailyChallengeCompleted",
       {"0", "0", "0"},
       [](auto& f) {
         // lastEvent is shared state that attach() does not reset. It is filled before the post,
         // because the monitor reads it there, and emptied afterwards so that the next case starts
         // without it. The key is the day, 17.
         LastEventRecord& last = RaceEventState::current().lastEvent;
         last.daily = 1, last.success = 1, last.dailyDay = 17;
         f.post("RESULTCOMPUTED");
         last = LastEventRecord{};
       },
       {V{17}, V{}}},
      {"PlayAssist",
       {"-1", "0", "0"},
       [](auto& f) {
         f.lead->profile->driver.equipedPlayAssists[1].id = 4;
         f.post("RACE_FLOW_FINISHED");
         // The profile outlives the case, so the assist is taken off again; the later cases that
         // post RACE_FLOW_FINISHED then see the profile as it was.
         f.lead->profile->driver.equipedPlayAssists[1].id = ProfileDriver::kNoId;
       },
       {V{-1}, V{}}},
      {"Liveries",
       {"-1", "-1", "0"},
       [](auto& f) {
         f.second->profile->driver.outfit = 1, f.second->profile->driver.kart = 2;
         f.post("RACE_FLOW_FINISHED");
         // Outfit and kart go back to their defaults, so the next case has to make its own choice
         // and takes nothing over from this one.
         f.second->profile->driver.outfit = ProfileDriver::kDefaultOutfit, f.second->profile->driver.kart = ProfileDriver::kDefaultKart;
       },
       {V{}, V{-1}}},
      // a selected livery without a row in the tables is no match
      {"Liveries",
       {"-1", "-1", "1"},
       [](auto& f) {
         f.second->profile->driver.outfit = 1, f.second->profile->driver.kart = 2;
         f.post("RACE_FLOW_FINISHED");
         f.second->profile->driver.outfit = ProfileDriver::kDefaultOutfit, f.second->profile->driver.kart = ProfileDriver::kDefaultKart;
       },
       {V{}, V{}}},
      // a boss whose driver has no row of the set matches no pair
      {"BossBattle",
       {"1", "0", "0"},
       [](auto& f) {
         LastEventRecord& last = RaceEventState::current().lastEvent;
         last.boss = 1, last.success = 1, last.bossDriver = 40;
         f.lead->profile->unlocks.setCurrentCup(3);
         // Cups 0 to 2 are marked as beaten with cup 3 current, so earlier progress is there and
         // the lack of a key comes from driver 40. These profile changes are not undone and stay
         // for the rest of the test.
         for (int32_t cup = 0; cup < 3; ++cup) f.lead->profile->unlocks.setCupBossBeaten(cup, true);
         f.post("RESULTCOMPUTED");
         last = LastEventRecord{};
       },
       {V{}, V{}}},
      {"BossBattle",
       {"0", "0", "0"},
       [](auto& f) {
         LastEventRecord& last = RaceEventState::current().lastEvent;
         // With a first parameter of 0 no pair is looked for, and the beaten driver's number, 5,
         // is the key itself.
         last.boss = 1, last.success = 1, last.bossDriver = 5;
         f.post("RESULTCOMPUTED");
         last = LastEventRecord{};
       },
       {V{5}, V{}}},
      // the player monitors complete the lead player's achievement at once
      {"Item Bought",
       {"-1", "6", "1"},
       [](auto& f) {
         ProfileUnlocks& unlocks = f.lead->profile->unlocks;
         f.send("ITEMBOUGHT", ItemBought{{}, f.lead, kUnlockDrivers, 6});
         EXPECT_FALSE(unlocks.isItemUnlocked(kUnlockAchievement, 0)) << "item 7 is not had yet";
         f.send("ITEMBOUGHT", ItemBought{{}, f.second, kUnlockDrivers, 6});  // not the lead player
         (void)unlocks.unlockItem(kUnlockDrivers, 7);
         // The monitor wants items 6 and 7. The record names 6, and 7 must already be unlocked in
         // the profile, so the same record that failed above now succeeds. The result goes to the
         // achievement, so the racers' keys stay empty.
         f.send("ITEMBOUGHT", ItemBought{{}, f.lead, kUnlockDrivers, 6});
         EXPECT_TRUE(unlocks.isItemUnlocked(kUnlockAchievement, 0));
       },
       {V{}, V{}}},
      {"License",
       {">1", "0", "0"},
       [](auto& f) {
         f.send("LICENSECHANGED", LicenceChanged{{}, f.lead, 1});
         // Licence 1 does not meet ">1", so the counter is still untouched.
         EXPECT_EQ(f.lead->profile->unlocks.getAchievementCounter(0), 0u);
         f.send("LICENSECHANGED", LicenceChanged{{}, f.lead, 3});
         // A lower licence after a higher one must not pull the counter down from 3 to 2.
         f.send("LICENSECHANGED", LicenceChanged{{}, f.lead, 2});
         EXPECT_EQ(f.lead->profile->unlocks.getAchievementCounter(0), 3u) << "the highest licence seen";
       },
       {V{}, V{}}},
  });
}

// Data a monitor cannot count with is refused as the monitor is made; its entry lives on.
TEST_F(UnlockMonitorCatalogueTest, MonitorsRefuseDataTheyCannotCountWith) {
  // The rows sit on both sides of the limits. "Chain Hit" takes a length of 1 but not 0, -2 or
  // 1000000; "Cumulated Points" takes a window of 1 but not 0 or -30.
  struct Case {
    const char* name;
    const char* params[3];
    bool made;
  } const cases[] = {{"Chain Hit", {"18", "<10", "0"}, false}, {"Chain Hit", {"18", "<10", "-2"}, false},
                     {"Chain Hit", {"18", "<10", "1000000"}, false}, {"Chain Hit", {"18", "<10", "1"}, true},
                     {"Cumulated Points", {">5", "0", "0"}, false}, {"Cumulated Points", {">5", "-30", "0"}, false},
                     {"Cumulated Points", {">5", "1", "0"}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.params[1] << " " << c.params[2]);
    // The log is made anew for each case and before attach(), so it catches this refusal and
    // cannot be satisfied by the line of an earlier one.
    KtCaptureLog log;
    UnlockEventMonitor* made = attach(c.name, c.params[0], c.params[1], c.params[2]);
    EXPECT_EQ(made != nullptr, c.made);
    ASSERT_EQ(m_entries.size(), 1u);
    EXPECT_EQ(m_entries[0]->monitors.size(), c.made ? 1u : 0u) << "the entry lives without it";
    if (!c.made) {
      EXPECT_TRUE(log.contains("is refused")) << "a log line says why";
    }
  }
  // a short record is not read
  ASSERT_NE(attach("Hazard", "0", "0", "0"), nullptr);
  // Only a header is posted, under an event whose records are longer. The monitor has to check the
  // size before it reads the kind or the karts, which would lie past the end of this object. A
  // full record would have left a key, as the earlier "Hazard" case shows.
  MessageRecord bare;
  bus->post(&bare, "ACTUALWEAPONHIT", sizeof(bare));
  EXPECT_TRUE(keys(0).empty());
}
