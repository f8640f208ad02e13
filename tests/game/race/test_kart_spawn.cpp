// Kart spawning: spawn points in grid order, drivers handed to entrants without one, the objects
// each racer is built from at its grid slot, and the despawn order.
#include "race/flow/kart_spawn_system.h"

#include "base/value/kt_short_name.h"
#include "race/flow/kart_spawn_component.h"
#include "race/flow/kart_spawn_object_maker.h"
#include "framework/database/database.h"
#include "framework/database/driver_database_entries.h"
#include "framework/gamevalues/game_value.h"
#include "game/ui/ui_test_values.h"
#include "support/kt_failing_pool.h"
#include "kart_test_world.h"
#include "race_kart_test_world.h"
#include "race_object_recorder.h"
#include "ui/utils/utils_text.h"

#include "base/core/kt_error.h"
#include "support/kt_capture_log.h"
#include "progression/entrants/entrant.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_reader.h"
#include "world/kt_component_init_context.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {
using Point = KartSpawnSystem::SpawnPoint;

// Records what was made and destroyed, as "template/name/model" and the ids.
class RecordingMaker : public KartSpawnSystem::ObjectMaker {
public:
  // Ids are one-based positions in made: the first object gets 1, and id n is described by made[n
  // - 1], specs[n - 1] and positions[n - 1]. That keeps 0 free, which the tests read as "no such
  // part" in helmetAddon and in a spawned kart's id.
  uint32_t make(const KartSpawnSystem::ObjectSpec& request) override {
    made.push_back(std::string(request.templateName) + "/" + request.instanceName + "/" + request.model);
    specs.push_back(request);
    positions.push_back(request.transform[12]);
    return static_cast<uint32_t>(made.size());
  }
  void destroy(uint32_t id) override { destroyed.push_back(id); }
  std::vector<std::string> made;
  std::vector<KartSpawnSystem::ObjectSpec> specs;
  std::vector<float> positions;
  std::vector<uint32_t> destroyed;
};

// The system keeps the addresses it is given, both of the points (getSpawnPoint hands the same
// pointer back) and of the maker. It is declared last, so it is destroyed first, while points,
// entrants, racers and maker still exist.
class KartSpawnTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (uint32_t i = 0; i < 12; ++i) {
      points[i].gridIndex = i;
      points[i].transform[12] = static_cast<float>(i);  // x names the slot
    }
    system.setObjectMaker(&maker);
    // Each asset has its own name, so the recorded "template/name/model" line alone shows which
    // one was picked: "_m" marks the mirrored set, and male and female differ in the stem.
    KartSpawnSystem::CommonAssets assets;
    assets.maleDriver = "male", assets.femaleDriver = "female";
    assets.maleMirroredDriver = "male_m", assets.femaleMirroredDriver = "female_m";
    assets.helmet = "helmet", assets.mirroredHelmet = "helmet_m";
    system.setCommonAssets(assets);
  }
  // Points go in by rising grid index, so a point's place in the list equals its index and its x.
  // The ASSERT leaves just this helper; the calling test goes on after a failure.
  void listPoints(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) ASSERT_EQ(system.addSpawnPoint(&points[i]), 0);
  }
  // Racer i on grid position grid[i].
  void makeRacers(const std::vector<int32_t>& grid) {
    // Takes at most twelve positions, the size of the arrays. Driver and livery fields are left as
    // they are, so a test that spawns the same racers twice must clear them itself. A test that
    // wants another id, helmet add-on or sex sets it after this call.
    for (size_t i = 0; i < grid.size(); ++i) {
      entrants[i].id = static_cast<uint32_t>(i);
      entrants[i].score.gridPosition = grid[i];
      racers[i].entrant = &entrants[i];
      racers[i].kartAssetUri = "kart", racers[i].kartMirroredAssetUri = "kart_m";
    }
  }
  Point points[12];
  Entrant entrants[12];
  KartSpawnSystem::Racer racers[12];
  RecordingMaker maker;
  KartSpawnSystem system;
};

TEST_F(KartSpawnTest, SpawnPointsAreListedByGridIndexAfterEqualOnes) {
  Point three, one, two, twoAgain;
  three.gridIndex = 3, one.gridIndex = 1, two.gridIndex = 2, twoAgain.gridIndex = 2;
  // Added as 3, 1, 2, 2: the list grows from {3} to {1, 3}, then {1, 2, 3}, and the second 2 goes
  // behind the first, giving {1, 2, 2, 3}.
  for (const Point* p : {&three, &one, &two, &twoAgain}) ASSERT_EQ(system.addSpawnPoint(p), 0);
  const Point* expected[] = {&one, &two, &twoAgain, &three};
  ASSERT_EQ(system.getSpawnPointCount(), 4u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(system.getSpawnPoint(i), expected[i]) << i;

  // Removal goes by the point's address, not its grid index: two and twoAgain share index 2, yet
  // twoAgain stays and moves from place 2 to place 1.
  ASSERT_EQ(system.removeSpawnPoint(&two), 0);
  EXPECT_EQ(system.getSpawnPoint(1), &twoAgain) << "later points move up";
  EXPECT_EQ(system.getSpawnPointCount(), 3u);
}

TEST_F(KartSpawnTest, BadSpawnPointsAreRefusedWithACode) {
  KtCaptureLog log;
  Point stray;
  stray.gridIndex = KartSpawnSystem::kNoGridIndex;
  // The cases share one list and depend on their order. Eleven points leave room for one more; the
  // stray takes it although its index is reported as bad, so points[11] finds the list full. Once
  // the stray is removed there are eleven again, and points[11] is unknown to the list.
  listPoints(11);
  const struct Case {
    const char* what;
    const Point* point;
    bool add;
    KtErrorCode code;
    uint32_t listed;
  } cases[] = {
      {"a grid index of 12 is appended", &stray, true, KtErr::kBadNumber, 12},
      {"a full list drops the point", &points[11], true, KtErr::kNoMemory, 12},
      {"the stray one goes", &stray, false, 0, 11},
      {"removing an unlisted point", &points[11], false, KtErr::kNotFound, 11},
  };
  for (const Case& c : cases) {
    // A fresh scope for each case keeps the codes apart: the third case expects 0 right after the
    // second one reported kNoMemory.
    KtErrorScope scope;
    EXPECT_EQ(c.add ? system.addSpawnPoint(c.point) : system.removeSpawnPoint(c.point), c.code) << c.what;
    EXPECT_EQ(scope.code, c.code) << c.what << ": the thread's last error";
    EXPECT_EQ(system.getSpawnPointCount(), c.listed) << c.what;
  }
  // With eleven points listed the last valid place is 10, so 11 is the first one past the end and
  // gives null.
  EXPECT_EQ(system.getSpawnPoint(11), nullptr);
  EXPECT_TRUE(log.contains("KartSpawnSystem"));
}

TEST_F(KartSpawnTest, EntrantsWithoutADriverTakeTheNextFreeOne) {
  listPoints(4);
  makeRacers({0, 1, 2, 3});
  // Drivers 0 and 5 are spoken for. Racer 1 gets 1, the lowest one left, and racer 3 gets 2; the 5
  // chosen by racer 2 in between does not move the search on to 6.
  racers[0].driver = 0;  // taken by the first racer
  racers[2].driver = 5;
  ASSERT_EQ(system.spawnKarts(racers, 4, false), 0);
  EXPECT_EQ(racers[1].driver, 1) << "the lowest free driver";
  EXPECT_EQ(racers[3].driver, 2) << "the search continues after the last pick";
  EXPECT_EQ(racers[0].driverLivery, 0) << "no livery row becomes row 0, written back";
  EXPECT_EQ(racers[0].kartLivery, 0);
}

// A driver table of three: a field of six races each of them twice, never a row past the table's
// (such a driver has no name: the results showed "Entrant" where the results file named a driver).
class KartSpawnRosterTest : public KartSpawnTest, public UiTestValues {
protected:
  void SetUp() override {
    // The base fixture comes first, since it gives the system its maker and assets. After that the
    // order is fixed by use: the value database is built on the pool, the driver collection goes
    // into the values, and the database is loaded from them.
    KartSpawnTest::SetUp();
    values = std::make_unique<GameValueDatabase>(&pool, nullptr);
    collection("driver_info", "DriverInfo", {"Ace", "Cleo", "Moe"});
    database = std::make_unique<Database>(&pool);
    database->load(values.get());
    const DatabaseTypeTable* drivers = database->findTable(&DriverInfoDatabaseEntry::s_typeInfo);
    ASSERT_NE(drivers, nullptr);
    // The expected fields below hold for a table of exactly three rows, so a collection that did
    // not load fails here and not later as a puzzling driver list.
    ASSERT_EQ(drivers->entries.count(), 3u);
  }
  // Both are released by hand, the database before the values it was loaded from. The values
  // member comes from a base class and would otherwise outlive the pool below, from which it was
  // made.
  void TearDown() override {
    database.reset();
    values.reset();
  }
  KtFailingPool pool{KtMemorySystem::getDefault()};
  std::unique_ptr<Database> database;
};

// In the second case driver 1 is taken from the start, so the free ones go out as 0 and 2. Now all
// three are in use, and racers 3 to 5 get a second round from the top: 0, 1, 2. The field is {1,
// 0, 2, 0, 1, 2}, each driver twice.
TEST_F(KartSpawnRosterTest, AFieldLargerThanTheDriverTableRacesItsDriversAgainInTurn) {
  const struct Case {
    const char* what;
    int32_t firstDriver;  // the first racer's own driver, or -1
    std::vector<uint16_t> expected;
  } cases[] = {
      {"nobody has a driver", -1, {0, 1, 2, 0, 1, 2}},
      {"the first racer brings the second driver", 1, {1, 0, 2, 0, 1, 2}},
  };
  listPoints(6);
  for (const Case& c : cases) {
    makeRacers({0, 1, 2, 3, 4, 5});
    // spawnKarts writes its picks back into the racers. Without this reset the second case would
    // start with the drivers of the first and hand out none.
    for (KartSpawnSystem::Racer& racer : racers) racer.driver = KartSpawnSystem::kNone;
    if (c.firstDriver >= 0) racers[0].driver = static_cast<uint16_t>(c.firstDriver);
    ASSERT_EQ(system.spawnKarts(racers, 6, false), 0) << c.what;
    std::vector<uint16_t> handed;
    for (uint32_t i = 0; i < 6; ++i) handed.push_back(racers[i].driver);
    EXPECT_EQ(handed, c.expected) << c.what;
    system.despawnKarts();
  }
}

TEST_F(KartSpawnTest, EachRacerIsBuiltAtItsGridSlotWithThatRowsNames) {
  listPoints(3);
  // Racer 0 stands on slot 2, racer 1 on slot 0 and racer 2 on slot 1. Objects are made in racer
  // order, not slot order, but their names follow the slot: slot 2 gives the suffix "_2" and slot
  // 0 gives none.
  makeRacers({2, 0, 1});
  racers[0].helmetAddonUri = "horns";
  racers[1].femaleDriver = true;
  ASSERT_EQ(system.spawnKarts(racers, 3, false), 0);
  // A racer's parts are made as helmet, add-on, body, then kart, because the kart's spec carries
  // the ids of the others. Racer 0 has an add-on and takes entries 0 to 3, racer 1 has none and
  // takes 4 to 6, so made[3] and made[6] are their karts.
  const std::vector<std::string> expected = {
      "DriverHead/driverhelmet_2/helmet", "DriverHead/driverheladd_2/horns", "DriverBody/driver_2/male",
      "SpawnableKart/triggerkart_2/kart", "DriverHead/driverhelmet/helmet", "DriverBody/driver/female",
      "SpawnableKart/triggerkart/kart", "DriverHead/driverhelmet_1/helmet", "DriverBody/driver_1/male",
      "SpawnableKart/triggerkart_1/kart"};
  EXPECT_EQ(maker.made, expected);
  EXPECT_EQ(maker.positions[3], 2.0f) << "the kart stands on its slot's spawn point";
  EXPECT_EQ(maker.specs[3].racer, &entrants[0]);
  EXPECT_EQ(maker.specs[3].helmet, 1u);
  EXPECT_EQ(maker.specs[3].helmetAddon, 2u);
  EXPECT_EQ(maker.specs[3].body, 3u);
  EXPECT_EQ(maker.specs[6].helmetAddon, 0u) << "no add-on: three objects and no reference to one";
}

TEST_F(KartSpawnTest, MirrorUsesTheMirroredAssets) {
  listPoints(2);
  makeRacers({0, 1});
  racers[1].femaleDriver = true;
  ASSERT_EQ(system.spawnKarts(racers, 2, true), 0);
  // Mirroring changes the model names alone; templates, instance names and the order of making are
  // the same as in an unmirrored race.
  const std::vector<std::string> expected = {
      "DriverHead/driverhelmet/helmet_m",   "DriverBody/driver/male_m",   "SpawnableKart/triggerkart/kart_m",
      "DriverHead/driverhelmet_1/helmet_m", "DriverBody/driver_1/female_m", "SpawnableKart/triggerkart_1/kart_m"};
  EXPECT_EQ(maker.made, expected);
}

TEST_F(KartSpawnTest, AGridSlotWithoutASpawnPointGetsNoKart) {
  KtCaptureLog log;
  listPoints(2);
  makeRacers({0, 2, 1});
  // Two points cover slots 0 and 1, so racer 1 on slot 2 is skipped whole, driver parts included.
  // The loop still goes on to racer 2, whose kart on slot 1 is the last object made, and the error
  // is returned although two racers were spawned.
  EXPECT_EQ(system.spawnKarts(racers, 3, false), KtErr::kNotFound);
  EXPECT_TRUE(log.contains("no spawn point for grid slot 2"));
  EXPECT_EQ(system.getSpawnedCount(), 2u) << "the others still race";
  EXPECT_EQ(maker.made.back(), "SpawnableKart/triggerkart_1/kart");
}

TEST_F(KartSpawnTest, AnUnassignedGridPositionFallsBackToTheEntrantId) {
  listPoints(3);
  makeRacers({KartSpawnSystem::kNoGridIndex, 0, 1});
  // This has to follow makeRacers, which set the id to 0. With id 2 the racer without a position
  // goes to slot 2, the one that the other two racers leave free; no add-on is set, so made[2] is
  // its kart.
  entrants[0].id = 2;
  ASSERT_EQ(system.spawnKarts(racers, 3, false), 0);
  EXPECT_EQ(maker.made[2], "SpawnableKart/triggerkart_2/kart");
}

TEST_F(KartSpawnTest, DespawnDestroysEachKartBeforeItsDriver) {
  listPoints(2);
  makeRacers({0, 1});
  racers[1].helmetAddonUri = "horns";
  ASSERT_EQ(system.spawnKarts(racers, 2, false), 0);
  // Racers go in the order they were spawned. Within one racer the order is kart, body, helmet,
  // add-on, which is not plainly the reverse of making: racer 1's ids 4 to 7 go as 7, 6, 4, 5.
  system.despawnKarts();
  // Racer 0: helmet 1, body 2, kart 3; racer 1: helmet 4, add-on 5, body 6, kart 7.
  EXPECT_EQ(maker.destroyed, (std::vector<uint32_t>{3, 2, 1, 7, 6, 4, 5}));
  EXPECT_EQ(system.getSpawnedCount(), 0u);
  system.despawnKarts();
  EXPECT_EQ(maker.destroyed.size(), 7u) << "nothing is destroyed twice";
}

// The object control as the spawner's maker sees it: what each property map held, the ids it
// hands out (the made index + 1 in the first byte) and the order objects were destroyed in.
// The race's livery groups: each row's group once, only those the directory knows, and rows the
// entrant did not choose become row 0 there too.
TEST_F(KartSpawnTest, EachLiveryGroupOfTheRaceIsLoadedOnce) {
  class Groups : public KartSpawnSystem::LiveryGroups {
  public:
    bool isKnown(const char* group) override { return std::string(group) != "liveryassets_kart_5"; }
    void add(const char* group) override { added.emplace_back(group); }
    // Names are copied into strings, so the record does not depend on how long the caller's text
    // lasts.
    std::vector<std::string> added;
  } groups;
  // Pairs of driver row and kart row. The first gives driver_0 (no row becomes 0) and kart_2; the
  // second repeats both and adds nothing; the third adds driver_3 but not kart_5, which isKnown
  // denies; the fourth repeats driver_3 and adds kart_0.
  const uint32_t rows[][2] = {{Entrant::kNoRow, 2}, {0, 2}, {3, 5}, {3, Entrant::kNoRow}};
  for (uint32_t i = 0; i < 4; ++i) {
    entrants[i].driverLiveryRow = rows[i][0];
    entrants[i].kartLiveryRow = rows[i][1];
    EntrantIterator::add(&entrants[i]);
  }
  system.collectLiveryGroups(groups);
  // The iterator is reached through static calls, while the entrants are members of this fixture.
  // They are taken out before the checks, so no entry is left pointing at an entrant that has
  // gone.
  for (uint32_t i = 0; i < 4; ++i) EntrantIterator::remove(&entrants[i]);
  const std::vector<std::string> expected = {"liveryassets_driver_0", "liveryassets_kart_2", "liveryassets_driver_3",
                                             "liveryassets_kart_0"};
  EXPECT_EQ(groups.added, expected);
  EXPECT_EQ(entrants[0].driverLiveryRow, 0u) << "written back";
  EXPECT_EQ(entrants[3].kartLiveryRow, 0u);
}

// The values are copied out while make runs, so the checks after a spawn do not need the property
// maps to last beyond the call.
class PropertyRecorder : public RaceObjectRecorder {
public:
  struct Seen {
    bool hasModel = false;  // a "Model" value given at all
    uint64_t model = 0;
    uint64_t racer = 0;
    std::vector<std::string> links;  // "DriverBody=2" ...
  };
  KtWorldObjectHandle make(const char* templateName, KtIValueContainer* overrides) override {
    Seen s;
    // The comma puts both actions under the if. hasModel is kept apart from the id because a model
    // of 0 could not tell a value that was left out from one that was given as 0.
    if (const void* uri = valueOf(overrides, "Model", "uri")) std::memcpy(&s.model, uri, 8), s.hasModel = true;
    if (const void* racer = valueOf(overrides, "Kart", "racerPointer")) std::memcpy(&s.racer, racer, 8);
    // A link is noted just when the map holds it, so a kart without an add-on has two entries, not
    // a third one with id 0. The digit is the first byte of the part's object id, as getId below
    // fills it.
    for (const char* link : {"DriverBody", "DriverHelmet", "DriverHelmetAtt"})
      if (const auto* id = static_cast<const uint8_t*>(valueOf(overrides, "KartSkinTest", link)))
        s.links.push_back(std::string(link) + "=" + std::to_string(id[0]));
    // Material ids are gathered in one map for the whole recorder, so a later kart overwrites an
    // earlier one's. A test that reads them should spawn a single racer.
    for (const char* material : {"BodyMaterialURI", "HelmetMaterialURI", "NeckMaterialURI", "materialUri", "WheelMaterialURI"})
      if (const void* id = valueOf(overrides, "KartSkinTest", material)) std::memcpy(&kartValues[material], id, 8);
    seen.push_back(s);
    return RaceObjectRecorder::make(templateName, overrides);
  }
  void destroy(KtWorldObjectHandle object) override {
    // The template name is read before the base class takes the object down, since the handle is
    // what leads to its entry in made.
    order.push_back(made[indexOf(object)].templateName);
    RaceObjectRecorder::destroy(object);
  }
  KtWorldObjectId getId(KtWorldObjectHandle object) override {
    // One byte carries the number, so ids stay distinct for up to 255 objects in a test; the first
    // object gets 1.
    KtWorldObjectId id;
    id.bytes[0] = static_cast<uint8_t>(indexOf(object) + 1);
    return id;
  }
  // Null means "not given", whether the whole map, the component's container or the value is
  // absent. Otherwise the pointer leads into the value itself, so callers copy from it at once.
  static const void* valueOf(KtIValueContainer* overrides, const char* component, const char* name) {
    KtIValueContainer* values = overrides != nullptr ? overrides->findContainer(KtShortName(component)) : nullptr;
    KtValue* value = values != nullptr ? values->findValue(KtShortName(name)) : nullptr;
    return value != nullptr ? value->getConstData() : nullptr;
  }
  std::vector<Seen> seen;
  std::vector<std::string> order;
  std::map<std::string, uint64_t> kartValues;  // the materials' asset ids
};

// Through the object control: each object from its template at the slot's spawn point, the kart
// naming the parts made for it and its racer, and despawn taking the kart down first.
TEST_F(KartSpawnTest, TheObjectControlMakesEachRacerFromItsTemplates) {
  PropertyRecorder control;
  KartSpawnObjectMaker objects(&control);
  system.setObjectMaker(&objects);
  listPoints(2);
  makeRacers({1, 0});
  racers[1].helmetAddonUri = "horns";
  // Racer 0 has no add-on and makes objects 0 to 2 on slot 1; racer 1 has one and makes 3 to 6 on
  // slot 0. That is 3 + 4 = 7, with the karts at 2 and 6. Link numbers are one higher than these
  // indices.
  ASSERT_EQ(system.spawnKarts(racers, 2, false), 0);
  ASSERT_EQ(control.made.size(), 7u);
  const char* const templates[] = {"DriverHead", "DriverBody", "SpawnableKart", "DriverHead", "DriverHead", "DriverBody", "SpawnableKart"};
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(control.made[i].templateName, templates[i]) << i;
  EXPECT_EQ(control.made[2].transform.col[3].x, 1.0f) << "racer 0 on grid slot 1";
  EXPECT_EQ(control.made[6].transform.col[3].x, 0.0f);
  EXPECT_EQ(control.seen[0].model, Utils::md5NameHash("helmet"));
  EXPECT_EQ(control.seen[2].model, Utils::md5NameHash("kart"));
  EXPECT_EQ(control.seen[2].racer, reinterpret_cast<uintptr_t>(&entrants[0]));
  EXPECT_EQ(control.seen[2].links, (std::vector<std::string>{"DriverBody=2", "DriverHelmet=1"})) << "no add-on, no link to one";
  EXPECT_EQ(control.seen[6].links, (std::vector<std::string>{"DriverBody=6", "DriverHelmet=4", "DriverHelmetAtt=5"}));
  EXPECT_EQ(control.seen[1].racer, 0u) << "only the kart names its racer";

  // The maker and the control are locals and end before the fixture's system does, so the karts
  // are taken down while both are still there.
  system.despawnKarts();
  EXPECT_EQ(control.order, (std::vector<std::string>{"SpawnableKart", "DriverBody", "DriverHead", "SpawnableKart", "DriverBody",
                                                     "DriverHead", "DriverHead"}));
  EXPECT_EQ(control.liveCount(), 0u);
  EXPECT_EQ(objects.handleOf(1), nullptr) << "ids are given back";
}

// A livery or shared asset that names no model gives no "Model" value: the template's model stays.
TEST_F(KartSpawnTest, APartWithoutAModelNameKeepsItsTemplatesModel) {
  PropertyRecorder control;
  KartSpawnObjectMaker objects(&control);
  system.setObjectMaker(&objects);
  KartSpawnSystem::CommonAssets none;
  // The one shared asset that gets a name, so that seen[1] shows a model still being passed
  // between two parts that have none.
  none.maleDriver = "male";
  system.setCommonAssets(none);
  listPoints(1);
  makeRacers({0});
  racers[0].kartAssetUri = "";
  ASSERT_EQ(system.spawnKarts(racers, 1, false), 0);
  ASSERT_EQ(control.seen.size(), 3u) << "helmet, body, kart";
  EXPECT_FALSE(control.seen[0].hasModel) << "no helmet model named";
  EXPECT_TRUE(control.seen[1].hasModel);
  EXPECT_EQ(control.seen[1].model, Utils::md5NameHash("male"));
  EXPECT_FALSE(control.seen[2].hasModel) << "no kart model named";
  EXPECT_EQ(control.seen[2].racer, reinterpret_cast<uintptr_t>(&entrants[0])) << "the kart's other values all the same";
  system.despawnKarts();
}

TEST_F(KartSpawnTest, AnObjectTheControlRefusesLeavesItsIdUnused) {
  KtCaptureLog log;
  PropertyRecorder control;
  // Counted from 0: helmet and body are made, and the third object fails. The spawn still succeeds
  // and the racer counts as spawned, with 0 in place of its kart. Despawning passes over that 0
  // and takes down the two driver parts.
  control.failFrom = 2;  // the kart is refused
  KartSpawnObjectMaker objects(&control);
  system.setObjectMaker(&objects);
  listPoints(1);
  makeRacers({0});
  ASSERT_EQ(system.spawnKarts(racers, 1, false), 0);
  ASSERT_EQ(system.getSpawnedCount(), 1u);
  EXPECT_EQ(system.getSpawned(0).kart, 0u) << "no kart";
  system.despawnKarts();
  EXPECT_EQ(control.order, (std::vector<std::string>{"DriverBody", "DriverHead"}));
  KartSpawnObjectMaker none(nullptr);
  EXPECT_EQ(none.make(KartSpawnSystem::ObjectSpec{}), 0u) << "without a control nothing is made";
}

// Racers dressed from the livery tables and the shared driver assets of the game values: a racer
// without livery rows wears row 0, a female driver the female body material when the livery has
// one, and the kart's property map carries the materials' asset ids.
class KartSpawnLiveries : public KartTestWorld {
protected:
  void text(const char* name, const char* value) { setTyped(name, GameValueCode::kString, value); }
};

TEST_F(KartSpawnLiveries, RacersWearTheirLiveriesAndTheSharedDriverAssets) {
  setMask("driver_liveries._DriverLivery_instancebitmask0_", 1);
  text("driver_liveries.DriverLivery_0._metadata_", "Racing Red");
  text("driver_liveries.DriverLivery_0.HelmetAddonAssetURI", "horns");
  text("driver_liveries.DriverLivery_0.MaleBodyMaterialURI", "suit_m");
  text("driver_liveries.DriverLivery_0.FemaleBodyMaterialURI", "suit_f");
  text("driver_liveries.DriverLivery_0.HelmetMaterialURI", "visor");
  text("driver_liveries.DriverLivery_0.NeckMaterialURI", "neck");
  setMask("kart_liveries._KartLivery_instancebitmask0_", 1);
  text("kart_liveries.KartLivery_0._metadata_", "Red Kart");
  text("kart_liveries.KartLivery_0.AssetURI", "kart_red");
  text("kart_liveries.KartLivery_0.MirroredAssetURI", "kart_red_m");
  text("kart_liveries.KartLivery_0.MaterialURI", "paint");
  text("kart_liveries.KartLivery_0.WheelMaterialURI", "rims");
  text("driver_liveries.common_assets.MaleDriverAssetURI", "male");
  text("driver_liveries.common_assets.FemaleDriverAssetURI", "female");
  text("driver_liveries.common_assets.HelmetAssetURI", "helmet");
  // Values have to be set, then published, before the database and the spawner read them from the
  // value database below.
  publishValues();
  Database database(&pool);
  database.load(values.get());

  // This local hides the fixture's own member named system, which is a pointer to something else.
  KartSpawnSystem system;
  system.setDatabase(&database);
  system.readCommonAssets(values.get());
  EXPECT_STREQ(system.getCommonAssets().mirroredHelmet, "") << "an absent value";
  PropertyRecorder control;
  KartSpawnObjectMaker objects(&control);
  system.setObjectMaker(&objects);
  KartSpawnSystem::SpawnPoint point;
  point.gridIndex = 0;
  ASSERT_EQ(system.addSpawnPoint(&point), 0);
  Entrant entrant;
  entrant.score.gridPosition = 0;
  KartSpawnSystem::Racer racer;
  racer.entrant = &entrant;
  racer.femaleDriver = true;
  ASSERT_EQ(system.spawnKarts(&racer, 1, false), 0);

  EXPECT_EQ(racer.driverLivery, 0);
  // The livery names a body material for both, "suit_m" and "suit_f"; the racer's femaleDriver
  // flag decides.
  EXPECT_STREQ(racer.bodyMaterialUri, "suit_f");
  // The racer itself names no add-on. The fourth object comes from livery row 0, whose "horns" is
  // the model checked at index 1.
  ASSERT_EQ(control.made.size(), 4u) << "helmet, add-on, body, kart";
  EXPECT_EQ(control.seen[0].model, Utils::md5NameHash("helmet"));
  EXPECT_EQ(control.seen[1].model, Utils::md5NameHash("horns"));
  EXPECT_EQ(control.seen[2].model, Utils::md5NameHash("female"));
  EXPECT_EQ(control.seen[3].model, Utils::md5NameHash("kart_red"));
  const struct {
    const char* name;
    const char* uri;
  } materials[] = {{"BodyMaterialURI", "suit_f"}, {"HelmetMaterialURI", "visor"}, {"NeckMaterialURI", "neck"},
                   {"materialUri", "paint"}, {"WheelMaterialURI", "rims"}};
  for (const auto& m : materials) {
    SCOPED_TRACE(m.name);
    // The count is checked first because operator[] on the map would quietly add a missing
    // material with id 0.
    ASSERT_EQ(control.kartValues.count(m.name), 1u);
    EXPECT_EQ(control.kartValues[m.name], Utils::md5NameHash(m.uri));
  }
  system.despawnKarts();
}

// The track's spawn points as objects: each "KartSpawn" component lists itself with the spawner
// at its object's place while it is active, and the spawner builds the racers there.
class KartSpawnPoints : public RaceKartTestWorld {
protected:
  // An object of the "KartSpawn" template at x, its "GridIndex" grid (none when < 0).
  static std::string point(int n, float x, int grid) {
    // The matrix is written as sixteen numbers with the translation in 12 to 14, here x, 0 and 5,
    // which is where the tests look for it. The number n makes the name and the unique id differ,
    // and two digits are set aside for it in the id.
    char text[512];
    std::snprintf(text, sizeof(text),
                  "<instance name=\"Spawn_%d\" template=\"KartSpawn\" uniqueid=\"000000000000000000000000000009%02d\"><overrides>"
                  "<values name=\"root\"><value name=\"transform\" type=\"matrix4\" value=\"1,0,0,0,0,1,0,0,0,0,1,0,%g,0,5,1\"/></values>",
                  n, n, static_cast<double>(x));
    std::string out = text;
    // A negative grid leaves the whole override out, which is not the same as writing a bad
    // number: the point then reports kNoGridIndex.
    if (grid >= 0)
      out += "<values name=\"KartSpawn\"><value name=\"GridIndex\" type=\"uint32\" value=\"" + std::to_string(grid) + "\"/></values>";
    return out + "</overrides></instance>";
  }
  // The document's objects made and activated.
  void place(const std::string& body, uint32_t count) {
    placeDocument("<instances count=\"" + std::to_string(count) + "\">" + body + "</instances>");
  }
  void placeDocument(const std::string& text) {
    KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
    KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
    ASSERT_EQ(reader.begin(), 0);
    ASSERT_EQ(placed.readXml(reader), 0);
    (void)reader.end();
    // Objects are made and activated in document order, and this decides which point meets a full
    // list. Each one is stored before its activation is checked, so TearDown destroys it even when
    // that check fails.
    for (uint32_t i = 0; i < placed.getCount(); ++i) {
      KtGameComponentHierarchy* root = nullptr;
      ASSERT_EQ(defs.createInstance(*placed.getDefinition(i), root), 0) << i;
      objects.push_back(root);
      ASSERT_EQ(root->activate(), 0) << i;
    }
  }
  void TearDown() override {
    // Karts go first, then the objects whose points they stood on, then the spawner, and the base
    // world last, since the definitions and the pool come from it. The result of deactivate is
    // ignored because some tests have already deactivated an object themselves.
    spawner.despawnKarts();
    for (KtGameComponentHierarchy* object : objects) {
      (void)object->deactivate();
      EXPECT_EQ(defs.destroyInstance(object), 0);
    }
    objects.clear();
    EXPECT_EQ(spawner.getSpawnPointCount(), 0u) << "every point leaves with its object";
    EXPECT_EQ(spawner.shutdown(), 0);
    RaceKartTestWorld::TearDown();
  }
  KtGameObjectInstances placed{&KtMemorySystem::getDefault()};
  RecordingMaker maker;
  KartSpawnSystem spawner{&pool};
};

TEST_F(KartSpawnPoints, PlacedPointsListByGridIndexAndCarryTheirObjectsPlace) {
  // The spawner must be running before anything is placed, since the points list themselves with
  // it as their objects are activated.
  spawner.setDefinitions(&defs);
  ASSERT_EQ(spawner.initialise(), 0);
  ASSERT_EQ(spawner.postInitialise(), 0);
  KtCaptureLog log;
  KtErrorScope scope;
  place(point(1, 30.0f, 3) + point(2, 10.0f, 1) + point(3, 20.0f, 2) + point(4, 99.0f, -1), 4);
  // The code is just reported: activating the object still returned 0, and the point is listed all
  // the same, behind those with a slot.
  EXPECT_EQ(scope.code, KtErr::kBadNumber) << "a point without \"GridIndex\" has no slot";
  ASSERT_EQ(spawner.getSpawnPointCount(), 4u);
  const struct {
    uint32_t grid;
    float x;
  } expected[] = {{1, 10.0f}, {2, 20.0f}, {3, 30.0f}, {KartSpawnSystem::kNoGridIndex, 99.0f}};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(spawner.getSpawnPoint(i)->gridIndex, expected[i].grid) << i;
    EXPECT_FLOAT_EQ(spawner.getSpawnPoint(i)->transform[12], expected[i].x) << i;
    EXPECT_FLOAT_EQ(spawner.getSpawnPoint(i)->transform[14], 5.0f) << i;
  }
  // Grid positions count along the list: the racer on position 1 is built on the second point.
  spawner.setObjectMaker(&maker);
  Entrant entrants[2];
  // Position 1 means the second entry in the list, which is the point with GridIndex 2 at x = 20,
  // not the one with GridIndex 1 at x = 10. The two numbers differ here because the track's
  // indices start at 1.
  entrants[0].score.gridPosition = 1, entrants[1].score.gridPosition = 0;
  KartSpawnSystem::Racer racers[2];
  racers[0].entrant = &entrants[0], racers[1].entrant = &entrants[1];
  ASSERT_EQ(spawner.spawnKarts(racers, 2, false), 0);
  ASSERT_EQ(maker.positions.size(), 6u) << "helmet, body and kart each: no add-on";
  for (size_t i = 0; i < maker.positions.size(); ++i) EXPECT_FLOAT_EQ(maker.positions[i], i < 3 ? 20.0f : 10.0f) << i;
  spawner.despawnKarts();
  // A point whose object goes leaves the list; the others move up.
  ASSERT_EQ(objects[1]->deactivate(), 0);
  ASSERT_EQ(spawner.getSpawnPointCount(), 3u);
  EXPECT_EQ(spawner.getSpawnPoint(0)->gridIndex, 2u);
}

// A thirteenth point finds the list full: it is dropped with code 12, and leaving later reports
// nothing, since it was never listed.
TEST_F(KartSpawnPoints, APointDroppedFromAFullListLeavesQuietly) {
  spawner.setDefinitions(&defs);
  ASSERT_EQ(spawner.initialise(), 0);
  ASSERT_EQ(spawner.postInitialise(), 0);
  std::string body;
  // The thirteenth point has grid index 12 % 12 = 0 and x = 12. By its index it would belong near
  // the front, yet a full list turns the newcomer away and does not push out the last entry, so
  // place 11 still has x = 11.
  for (int i = 0; i < 13; ++i) body += point(i + 1, static_cast<float>(i), i % 12);
  KtCaptureLog log;
  {
    KtErrorScope scope;
    place(body, 13);
    EXPECT_EQ(scope.code, KtErr::kNoMemory);
  }
  ASSERT_EQ(spawner.getSpawnPointCount(), 12u);
  EXPECT_FLOAT_EQ(spawner.getSpawnPoint(11)->transform[12], 11.0f) << "the first twelve stay";
  // A new scope, opened after the one around place has closed, so that the kNoMemory from there
  // cannot be taken for an error of the deactivation.
  KtErrorScope scope;
  ASSERT_EQ(objects[12]->deactivate(), 0);
  EXPECT_EQ(scope.code, 0) << "no \"not listed\" for a point that never was";
  EXPECT_EQ(spawner.getSpawnPointCount(), 12u);
  EXPECT_FALSE(log.contains("not listed"));
}
// The sample race's grid (grid.xml): a spawn point on each of the twelve places, listed by grid
// slot, each where the placed kart of that place stood (instances.xml), at kart height.
TEST_F(KartSpawnPoints, TheSampleGridStandsWhereThePlacedKartsStood) {
  spawner.setDefinitions(&defs);
  ASSERT_EQ(spawner.initialise(), 0);
  ASSERT_EQ(spawner.postInitialise(), 0);
  placeDocument(trackFile("grid.xml"));
  ASSERT_EQ(spawner.getSpawnPointCount(), KartSpawnSystem::kGridSlots);
  ASSERT_EQ(grid.getCount(), KartSpawnSystem::kGridSlots);
  for (uint32_t i = 0; i < KartSpawnSystem::kGridSlots; ++i) {
    SCOPED_TRACE("slot " + std::to_string(i));
    const KartSpawnSystem::SpawnPoint& point = *spawner.getSpawnPoint(i);
    EXPECT_EQ(point.gridIndex, i);
    // Slot i is compared with definition i, so the placed karts must be defined in grid order,
    // pole first.
    const KtComponentInitContext& kart = *grid.getDefinition(i);
    KtIValueContainer* root = kart.instanceOverrides != nullptr ? kart.instanceOverrides->findContainer(KtShortName("root")) : nullptr;
    KtValue* transform = root != nullptr ? root->findValue(KtShortName("transform")) : nullptr;
    ASSERT_NE(transform, nullptr) << kart.name;
    // Hides the fixture's placed, which holds the spawn points' own instances. All sixteen numbers
    // are compared, so a point that stands in the right place but faces another way fails too.
    float placed[16];
    std::memcpy(placed, transform->getConstData(), sizeof(placed));
    for (int j = 0; j < 16; ++j) EXPECT_NEAR(point.transform[j], placed[j], 1e-4f) << j;
  }
}
} // namespace
