// World-object placement: the files a load reads, the placement indexes, exclusions, trophy
// spawn points and the faults of a placement file.
#include "race/placement/world_object_placement_system.h"

#include "base/app/kt_application.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/text/kt_hash.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_map.h"
#include "base/xml/kt_xml_reader.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/launch_service_stand_ins.h"
#include "framework/race_settings.h"
#include "support/kt_capture_log.h"
#include "game/race/placement_test_files.h"
#include "game/race/race_object_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace Files = PlacementTestFiles;

// Placement files by asset name, read as the asset manager's XML assets are.
class FileTable : public PlacementFileSource {
public:
  // Files are stored under the hash of their asset name, because open() is given the id alone.
  // Adding a name again replaces its text.
  void add(const char* asset, std::string text) { m_files[KtHash::md5Id64(asset)].text = std::move(text); }
  KtIXmlReader* open(uint64_t id) override {
    auto found = m_files.find(id);
    // Null stands for a file that does not exist, and such a try is not counted as opened.
    if (found == m_files.end()) return nullptr;
    File& f = found->second;
    f.stream = std::make_unique<KtMemoryReadStream>(f.text.data(), static_cast<uint32_t>(f.text.size()));
    f.reader = std::make_unique<KtXmlReader>(f.stream.get(), &KtMemorySystem::getDefault(), 4096);
    ++opened;
    return f.reader.get();
  }
  // Closing is only counted; the reader stays with the table until the file is opened again or the
  // table ends.
  void close(uint64_t id) override { (void)id, ++closed; }
  uint32_t opened = 0, closed = 0;

private:
  // Members are destroyed in reverse order, so the reader goes before the stream it reads and the
  // stream before its text. Keep them declared in this order.
  struct File {
    std::string text;
    std::unique_ptr<KtMemoryReadStream> stream;
    std::unique_ptr<KtXmlReader> reader;
  };
  // A map keeps its elements in place when others are added, so a reader handed out by open()
  // still has its File afterwards.
  std::map<uint64_t, File> m_files;
};

// Plays a directory that knows every asset group, so that prepareLoad() drops none of those a
// request names.
bool everyGroup(void*, const char*) { return true; }

struct Placement : ::testing::Test {
  void SetUp() override { system.setObjectControl(&objects); }
  // Loads "wops_kart_test_Race" and, when perf is given, the tier file "wops_kart_test_perf_<perf>".
  KtErrorCode load(const std::string& raceFile, const std::string& perfFile = "") {
    if (!raceFile.empty()) files.add("vaid://vyr_package/wops/kart_test/wops_kart_test_Race.genericxml", raceFile);
    // perfFile is the text of the tier file, stored under "perf_low" to match the request below.
    // When it is empty the request still names the tier; open() then answers null and the load
    // goes on without it.
    if (!perfFile.empty()) files.add("vaid://vyr_package/wops/kart_test/wops_kart_test_perf_low.genericxml", perfFile);
    WorldObjectPlacementSystem::LoadRequest request;
    request.baseName = "kart_test";
    request.raceModeFileName = "Race";
    request.perfFileName = "low";
    EXPECT_TRUE(system.prepareLoad(request, &everyGroup, nullptr));
    return system.loadPlacements(files);
  }
  // Declared before system and so destroyed after it, because system holds a pointer to this
  // recorder.
  RaceObjectRecorder objects;
  FileTable files;
  WorldObjectPlacementSystem system;
};

// Both files number their own objects from 0, and the second is shifted by the size of the first:
// the ten gates keep 0 to 9 and the five stars become 10 to 14. That is why the log names 14 for
// the last star.
TEST_F(Placement, TwoFilesNumberTheirObjectsOneAfterTheOther) {
  KtCaptureLog log;
  ASSERT_EQ(load(Files::objects(10, "Gate"), Files::objects(5, "Star")), 0);
  ASSERT_EQ(system.getObjects().getCount(), 15u);
  for (uint32_t i = 0; i < 15; ++i) {
    SCOPED_TRACE(i);
    KtWorldObjectHandle object = system.getObjects().getObjectByIndex(i);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(objects.find(object)->templateName, i < 10 ? "Gate" : "Star");
  }
  EXPECT_EQ(system.getObjects().getObjectByIndex(15), nullptr);
  EXPECT_TRUE(log.contains("WOPS: placed 14 Star"));
  EXPECT_EQ(files.opened, files.closed);
  system.unload();
  EXPECT_EQ(objects.liveCount(), 0u);
  EXPECT_EQ(system.getObjects().getCount(), 0u);
}

// The test track's race modes with a placement file of their own: each places the race's markers
// and pick-ups, then its own objects (fuel pick-ups, points gates) or trophy spawn points.
TEST_F(Placement, TheTestTracksModeFilesPlaceTheirOwnObjectsAfterTheRaces) {
  // The mode's own objects are counted in indexes too: the gates file has 20, of which 12 are
  // PointsGate and 8 the rest. Trophy spawn points also take an index, but they make no object.
  const struct Case {
    const char* file;
    uint32_t indexes;  // the objects' and the data points' placement indexes
    const char* own;  // the template of the mode's own objects (null: none)
    uint32_t ownCount;
    uint32_t trophySpawns;
  } kCases[] = {{"race", 8, nullptr, 0, 1}, {"refuel", 10, "FuelPickup", 3, 1}, {"gates", 20, "PointsGate", 12, 1},
                {"trophies", 16, nullptr, 0, 9}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    std::ifstream in(std::string(KOVA_SOURCE_DIR) + "/data/tracks/kart_test/wops_" + c.file + ".xml", std::ios::binary);
    ASSERT_TRUE(in.good());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The name must match the one the system builds from the request's base and mode, or open()
    // finds nothing and the load places nothing without an error.
    files.add((std::string("vaid://vyr_package/wops/Harbour/wops_Harbour_") + c.file + ".genericxml").c_str(), text);
    system.getDataPoints().requestTrophySpawns();
    const KtVector<KtMatrix4>* spawns = system.getDataPoints().getTrophySpawns();
    const uint32_t spawnsBefore = spawns != nullptr ? spawns->count() : 0u;  // kept from the files before
    WorldObjectPlacementSystem::LoadRequest request;
    request.baseName = "Harbour";
    request.raceModeFileName = c.file;
    ASSERT_TRUE(system.prepareLoad(request, &everyGroup, nullptr));
    ASSERT_EQ(system.loadPlacements(files), 0);
    EXPECT_EQ(system.getObjects().getCount(), c.indexes);
    uint32_t own = 0;
    for (uint32_t i = 0; i < system.getObjects().getCount(); ++i) {
      // An index that belongs to a data point has no object, so the lookup may give null and is
      // checked before its template is read.
      const RaceObjectRecorder::Made* made = objects.find(system.getObjects().getObjectByIndex(i));
      own += made != nullptr && c.own != nullptr && made->templateName == c.own ? 1u : 0u;
    }
    EXPECT_EQ(own, c.ownCount);
    // Asked for again, because the pointer taken before the load may have been null. The earlier
    // spawns stay, so the difference is this file's share.
    spawns = system.getDataPoints().getTrophySpawns();
    EXPECT_EQ((spawns != nullptr ? spawns->count() : 0u) - spawnsBefore, c.trophySpawns);
    system.unload();
  }
}

// Boss and Challenge races use the placement file of Race, while Gates has its own. Tier numbers 3
// and 4 share one name. The last argument of groupName() and assetName() puts "perf_" before the
// name for a tier file.
TEST(PlacementNames, ModesTiersGroupsAndAssets) {
  EXPECT_STREQ(WorldObjectPlacementSystem::placementModeName("Boss"), "Race");
  EXPECT_STREQ(WorldObjectPlacementSystem::placementModeName("Challenge"), "Race");
  EXPECT_STREQ(WorldObjectPlacementSystem::placementModeName("Gates"), "Gates");
  const char* const tiers[] = {"low", "medium", "high", "veryhigh", "veryhigh"};
  for (uint32_t t = 0; t < 5; ++t) EXPECT_STREQ(WorldObjectPlacementSystem::tierName(t), tiers[t]);
  char name[160];
  WorldObjectPlacementSystem::groupName(name, sizeof(name), "kart_test", "Race", false);
  EXPECT_STREQ(name, "wops_kart_test_Race");
  WorldObjectPlacementSystem::groupName(name, sizeof(name), "kart_test", "high", true);
  EXPECT_STREQ(name, "wops_kart_test_perf_high");
  WorldObjectPlacementSystem::assetName(name, sizeof(name), "kart_test", "high", true);
  EXPECT_STREQ(name, "vaid://vyr_package/wops/kart_test/wops_kart_test_perf_high.genericxml");
}

struct ValueEntry {
  std::string name;
  uint8_t code;
  std::string text;
};

// A database of the entries, in the ascending name-hash order its sorted layer needs.
std::unique_ptr<GameValueDatabase> valuesOf(std::vector<ValueEntry> entries) {
  // Hash order has nothing to do with the order of the names, so the lists can be written as they
  // read best. The vector is a copy, and sorting it leaves the caller's list as it was.
  std::sort(entries.begin(), entries.end(), [](const ValueEntry& a, const ValueEntry& b) {
    return GameValueDatabase::hashName(a.name.c_str()) < GameValueDatabase::hashName(b.name.c_str());
  });
  auto values = std::make_unique<GameValueDatabase>(&KtMemorySystem::getDefault(), nullptr);
  for (const ValueEntry& e : entries)
    EXPECT_EQ(values->setValue(GameValueDatabase::hashName(e.name.c_str()), e.code, e.text.c_str(), GameValueDatabase::kMain), 0)
        << e.name;
  return values;
}

// The loading state's request comes from the game values: a "Boss" event reads the "Race" mode's
// "WOPS" file name, the tier's performance group and the track's "base"; absent values say so.
TEST(PlacementRequest, TheGameValuesNameTheFilesAndTheBase) {
  // prepareLoad() answers false in all three rounds, as no directory knows the groups, so the log
  // is what shows which names were found. The rounds go from no database, to one without
  // performance groups, to one with them.
  RaceSettingsStore store;
  store.getCurrent().raceMode = 8;  // "Boss"
  std::strcpy(store.getCurrent().trackName, "Harbour Loop");
  WorldObjectPlacementSystem system;
  {
    KtCaptureLog log;
    EXPECT_FALSE(system.prepareLoad(nullptr, 0));
    EXPECT_TRUE(log.contains("WOPS: no game values, placing nothing"));
  }
  // A list comes with a mask of its instances: 0x1 has bit 0 set, for the single instance numbered
  // 0 in the names that follow.
  std::vector<ValueEntry> entries = {
      {"racemodes._RaceMode_instancebitmask0_", GameValueCode::kUnsigned, "0x1"},
      {"racemodes.RaceMode_0._metadata_", GameValueCode::kString, "Race"},
      {"racemodes.RaceMode_0._WOPS_instancebitmask0_", GameValueCode::kUnsigned, "0x1"},
      {"racemodes.RaceMode_0.WOPS_0.file_name", GameValueCode::kString, "race"},
      {"tracks.Tracks._Track_instancebitmask0_", GameValueCode::kUnsigned, "0x1"},
      {"tracks.Tracks.Track_0._metadata_", GameValueCode::kString, "Harbour Loop"},
      {"tracks.Tracks.Track_0.base", GameValueCode::kString, "Harbour"},
  };
  {
    // The database is not passed to prepareLoad(), which finds the living one by itself. The block
    // ends this one before the next is built.
    std::unique_ptr<GameValueDatabase> values = valuesOf(entries);
    KtCaptureLog log;
    EXPECT_FALSE(system.prepareLoad(nullptr, 0)) << "no asset-group directory knows the group";
    EXPECT_TRUE(log.contains("WOPS: mode Race file \"race\", tier file \"\" (none), base \"Harbour\"")) << log.text();
  }
  // The tier is taken from the machine that runs the test, so the entry below matches whichever
  // tier that is.
  const char* const tier = WorldObjectPlacementSystem::tierName(static_cast<uint32_t>(KtApplication::performanceTier()));
  entries.push_back({"wops.performance_groups._PerformanceGroup_instancebitmask0_", GameValueCode::kUnsigned, "0x1"});
  entries.push_back({"wops.performance_groups.PerformanceGroup_0._metadata_", GameValueCode::kString, tier});
  entries.push_back({"wops.performance_groups.PerformanceGroup_0.file_name", GameValueCode::kString, "light"});
  std::unique_ptr<GameValueDatabase> values = valuesOf(entries);
  std::strcpy(store.getCurrent().trackName, "Unlisted");
  KtCaptureLog log;
  EXPECT_FALSE(system.prepareLoad(nullptr, 0));
  EXPECT_TRUE(log.contains("WOPS: mode Race file \"race\", tier file \"light\", base \"Unlisted\""))
      << "a track without an entry is its own base\n" << log.text();
}

// Only the groups the directory knows are loaded; a known group without its file places nothing.
TEST_F(Placement, MissingGroupsAndFilesPlaceNothing) {
  WorldObjectPlacementSystem::LoadRequest request;
  request.baseName = "kart_test";
  request.raceModeFileName = "Race";
  request.perfFileName = "low";
  // Without captures the lambda converts to the plain function pointer prepareLoad() takes. It
  // turns the race group away, so the tier's group moves up to position 0.
  auto onlyPerf = [](void*, const char* group) { return std::string(group) == "wops_kart_test_perf_low"; };
  ASSERT_TRUE(system.prepareLoad(request, onlyPerf, nullptr));
  ASSERT_EQ(system.getGroupCount(), 1u);
  EXPECT_STREQ(system.getGroup(0), "wops_kart_test_perf_low");
  EXPECT_EQ(system.getGroup(1), nullptr);
  EXPECT_EQ(system.loadPlacements(files), 0);  // the file itself is missing
  EXPECT_TRUE(objects.made.empty());
  EXPECT_FALSE(system.prepareLoad(request, [](void*, const char*) { return false; }, nullptr));
}

// The excluded instance still takes index 1 and leaves a record with its template's hash, so c
// keeps index 2. Its overrides are kept until the unload, which drops them.
TEST_F(Placement, AnExcludedTemplateMakesNothingButKeepsItsOverrides) {
  system.getObjects().excludeTemplate("PurchaseGate");
  // Excluding a template twice is allowed and has the effect of doing it once.
  system.getObjects().excludeTemplate("PurchaseGate");
  Files::Layer layer;
  layer.instances = {{"a", "Gate", 0}, {"b", "PurchaseGate", 1}, {"c", "Gate", 2}};
  ASSERT_EQ(load(Files::document({layer})), 0);
  EXPECT_NE(system.getObjects().getObjectByIndex(0), nullptr);
  EXPECT_EQ(system.getObjects().getObjectByIndex(1), nullptr);
  EXPECT_EQ(system.getObjects().getRecord(1)->templateHash, KtHash::djb2("PurchaseGate"));
  EXPECT_EQ(objects.made.size(), 2u);
  EXPECT_EQ(system.getKeptOverridesCount(), 1u);
  system.unload();
  EXPECT_EQ(system.getKeptOverridesCount(), 0u);
}

// The types the launch excludes (the gates outside a race that has them) are left out of the next
// load only.
TEST_F(Placement, TheLaunchsExcludedTypesAreLeftOutOfTheNextLoad) {
  // This list belongs to no single system, unlike the one excludeTemplate() fills. The next load
  // takes it over and empties it, so the second load of the same text places both instances.
  WorldObjectPlacement::excludeType("PurchaseGate");
  Files::Layer layer;
  layer.instances = {{"a", "Gate", 0}, {"b", "PurchaseGate", 1}};
  const std::string file = Files::document({layer});
  KtCaptureLog log;
  ASSERT_EQ(load(file), 0);
  EXPECT_EQ(system.getObjects().getObjectByIndex(1), nullptr);
  EXPECT_EQ(objects.made.size(), 1u);
  EXPECT_TRUE(log.contains("WOPS: the launch excludes PurchaseGate")) << log.text();
  EXPECT_FALSE(WorldObjectPlacement::isExcluded("PurchaseGate")) << "the launch's list is used up";
  system.unload();
  ASSERT_EQ(load(file), 0);
  EXPECT_NE(system.getObjects().getObjectByIndex(1), nullptr) << "the next launch excludes nothing";
}

// The request has to come before the load: the first load passes over its spawn points, and they
// are not found later. The two kept come from the second load alone, in file order, without the
// point of the other template.
TEST_F(Placement, TrophySpawnsAreKeptOnlyAfterARequest) {
  Files::Layer points;
  points.type = "DataPoint";
  points.instances = {{"t0", "TrophySpawn", 0, 3.0f}, {"x", "Other", 1}, {"t1", "TrophySpawn", 2, 7.0f}};
  const std::string file = Files::document({points});
  ASSERT_EQ(load(file), 0);
  EXPECT_EQ(system.getDataPoints().getTrophySpawns(), nullptr);
  system.unload();
  system.getDataPoints().requestTrophySpawns();
  ASSERT_EQ(load(file), 0);
  const KtVector<KtMatrix4>* spawns = system.getDataPoints().getTrophySpawns();
  ASSERT_NE(spawns, nullptr);
  ASSERT_EQ(spawns->count(), 2u);
  // The fourth column of the matrix holds the position, here the x given to t0.
  EXPECT_EQ((*spawns)[0].col[3].x, 3.0f);
  EXPECT_EQ((*spawns)[1].col[3].x, 7.0f);
  EXPECT_TRUE(objects.made.empty()) << "data points make no objects";
}

// A fault ends the file with its code; the objects made before it stay.
TEST_F(Placement, FaultsEndTheFileAndKeepWhatWasMade) {
  const std::string good = "<instance name='a' template='Gate' wopsid='0'><overrides/></instance>";
  const std::string head = "<GameMode WorldObjectCount='3' LayerCount='1'><AssignedLayer WorldObjectCount='3' LayerType='Object'>";
  const struct Case {
    const char* what;
    std::string document;
    KtErrorCode code;
    uint32_t made;
  } kCases[] = {
      {"no overrides", head + good + "<instance name='b' template='Gate' wopsid='1'/></AssignedLayer></GameMode>", KtErr::kIoError, 1},
      {"no template", head + good + "<instance name='b' wopsid='1'><overrides/></instance></AssignedLayer></GameMode>",
       KtErr::kMissingObject, 1},
      {"no name", head + good + "<instance template='Gate' wopsid='1'><overrides/></instance></AssignedLayer></GameMode>",
       KtErr::kMissingObject, 1},
      {"unknown layer", "<GameMode WorldObjectCount='1' LayerCount='1'><AssignedLayer WorldObjectCount='1' LayerType='Props'>" + good +
                            "</AssignedLayer></GameMode>", KtErr::kBadNumber, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // New for each case, since the objects of a failed load are not taken back and would add to
    // the next count.
    RaceObjectRecorder recorder;
    FileTable table;
    WorldObjectPlacementSystem placement;
    placement.setObjectControl(&recorder);
    table.add("vaid://vyr_package/wops/kart_test/wops_kart_test_Race.genericxml", c.document);
    WorldObjectPlacementSystem::LoadRequest request;
    request.baseName = "kart_test";
    request.raceModeFileName = "Race";
    ASSERT_TRUE(placement.prepareLoad(request, &everyGroup, nullptr));
    KtCaptureLog log;
    EXPECT_EQ(placement.loadPlacements(table), c.code);
    EXPECT_EQ(recorder.liveCount(), c.made);
    EXPECT_FALSE(log.lines().empty());
  }
}

// "wopsid" indexes the object table: an index past it, a repeated one or none is refused and
// the instance skipped; the rest of the file is placed.
TEST_F(Placement, BadPlacementIndexesAreRefusedAndSkipped) {
  // Five instances give a table for the indexes 0 to 4. b's 7 lies past it, c repeats a's 0 and d
  // has no usable index, which leaves a and e. These are not faults of the file, so the load still
  // returns 0.
  Files::Layer layer;
  layer.instances = {{"a", "Gate", 0}, {"b", "Gate", 7}, {"c", "Gate", 0}, {"d", "Gate", -1}, {"e", "Gate", 1}};
  KtCaptureLog log;
  ASSERT_EQ(load(Files::document({layer})), 0);
  EXPECT_EQ(objects.made.size(), 2u);
  EXPECT_NE(system.getObjects().getObjectByIndex(0), nullptr);
  EXPECT_NE(system.getObjects().getObjectByIndex(1), nullptr);
  EXPECT_TRUE(log.contains("placement index 7 of 5"));
  EXPECT_TRUE(log.contains("repeats placement index 0"));
}

// "WorldObjectCount" sizes the table: a huge count is refused, and instances past the declared
// count are not read.
TEST_F(Placement, TheDeclaredCountIsBoundedAndHonoured) {
  // 4000000000 still fits an unsigned 32-bit number, so a bound on the count has to refuse it
  // before a table of that size is made. The load returns 0 with an empty table. With 2 declared,
  // a and b are placed and c is left unread.
  KtCaptureLog log;
  Files::Layer layer;
  layer.instances = {{"a", "Gate", 0}, {"b", "Gate", 1}, {"c", "Gate", 2}};
  ASSERT_EQ(load(Files::document({layer}, 4000000000ll)), 0);
  EXPECT_TRUE(objects.made.empty());
  EXPECT_EQ(system.getObjects().getCount(), 0u);
  system.unload();
  // A recorder of its own, so that its count covers the second load alone.
  RaceObjectRecorder second;
  system.setObjectControl(&second);
  ASSERT_EQ(load(Files::document({layer}, 2)), 0);
  EXPECT_EQ(second.made.size(), 2u);
  EXPECT_TRUE(log.contains("more instances than the file declares"));
}

// A failing object creation reports 12 and ends the file.
TEST_F(Placement, AFailedCreationEndsTheFileWithCode12) {
  // Creations are counted from 0, so the third one fails and indexes 0 and 1 stay alive. The
  // fourth object is not tried, and the slot of the failed one stays null.
  objects.failFrom = 2;
  KtCaptureLog log;
  EXPECT_EQ(load(Files::objects(4, "Gate")), KtErr::kNoMemory);
  EXPECT_EQ(objects.liveCount(), 2u);
  EXPECT_EQ(system.getObjects().getObjectByIndex(2), nullptr);
}
} // namespace
