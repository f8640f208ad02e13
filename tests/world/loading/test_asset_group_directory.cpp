// The asset-group directory: reading "system/asset_groups.xml", precedence of global groups,
// scene GUIDs, cut names, the faults of the document, and loads handed to the bundle sets.
#include "kt_fake_bundle_loader.h"

#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_reader.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "world/loading/kt_asset_group_directory.h"
#include "world/loading/kt_async_request_list.h"
#include "world/loading/kt_bundle_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <cstring>
#include <string>
#include <vector>

namespace {
// Feeds XML documents to a KtAssetGroupDirectory placed over a scene set and a global set, and
// judges it by the bundle names that reach a fake loader and by the counts of both sets. Many of
// the tests share kGroups, which has global, scene-bound and mixed groups, one group split over
// two elements and one nested below a foreign element. A test reads a document first and then
// queries, loads or unloads groups. The directory points to both sets and the sets to the loader,
// so teardown runs in that order.
const char* const kGroups = R"(<assetgroups>
  <group name="ui_functional">
    <bundle name="ui_core"/>
    <bundle name="ui_fonts"/>
  </group>
  <group name="track">
    <scenesettings guid="42"><b name="track_day"/><b name="track_props"/></scenesettings>
    <scenesettings guid="0x10"><b name="track_night"/></scenesettings>
    <scenesettings guid="7"/>
  </group>
  <group name="mixed">
    <scenesettings guid="1"><b name="mixed_scene"/></scenesettings>
    <bundle name="mixed_global"/>
  </group>
  <ignored><group name="nested"><bundle name="never"/></group></ignored>
  <group name="track">
    <scenesettings guid="0x2a"><b name="track_extra"/></scenesettings>
  </group>
</assetgroups>)";

class AssetGroups : public ::testing::Test {
protected:
  KtIAllocPool& heap() { return KtMemorySystem::getDefault(); }
  // The directory goes first because it was given raw pointers to both sets. All three take their
  // memory from pool, so it can be checked for leaks only after they are gone.
  void TearDown() override {
    directory.reset();
    scene.reset();
    global.reset();
    EXPECT_TRUE(ktPoolIsEmpty(pool));
  }
  // The reader works on heap(), which keeps its buffers out of the leak check on pool. It is
  // passed on without a begin() call, and the text only has to live until readXml returns.
  KtErrorCode read(const std::string& xml) {
    KtMemoryReadStream stream(xml.data(), static_cast<uint32_t>(xml.size()));
    KtXmlReader reader(&stream, &heap(), 4096);
    return directory->readXml(reader);
  }
  // Keeps the order of the calls and any repeats, so a test can compare order as well as content.
  std::vector<std::string> loaded() const {
    std::vector<std::string> names;
    for (const auto& call : loader.calls)
      if (call.op == "load") names.push_back(call.name);
    return names;
  }
  static std::vector<std::string> strings(const KtVector<const char*>& list) {
    return std::vector<std::string>(list.begin(), list.end());
  }

  KtCaptureLog log;
  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtFakeBundleLoader loader;
  std::unique_ptr<KtBundleSet> scene = std::make_unique<KtBundleSet>(&pool, &loader);
  std::unique_ptr<KtBundleSet> global = std::make_unique<KtBundleSet>(&pool, &loader);
  std::unique_ptr<KtAssetGroupDirectory> directory =
      std::make_unique<KtAssetGroupDirectory>(&pool, scene.get(), global.get());
};

TEST_F(AssetGroups, GlobalGroupsLoadIntoTheGlobalSet) {
  ASSERT_EQ(read(kGroups), 0);
  ASSERT_EQ(directory->loadGroup("ui_functional", 0, nullptr), 0);
  EXPECT_EQ(loaded(), (std::vector<std::string>{"ui_core", "ui_fonts"}));
  EXPECT_EQ(global->getNameCount(), 2u);
  EXPECT_EQ(scene->getNameCount(), 0u);
  // No request has been completed here, yet the names leave the set at once: the name count
  // follows the references, not the outcome of the unloads.
  ASSERT_EQ(directory->unloadGroup("ui_functional", 0, nullptr), 0);
  EXPECT_EQ(global->getNameCount(), 0u);
  EXPECT_EQ(loader.count("unload"), 2u);
}

TEST_F(AssetGroups, SceneGroupsFollowTheGuidDecimalAndHexAlike) {
  ASSERT_EQ(read(kGroups), 0);
  ASSERT_EQ(directory->loadGroup("track", 42, nullptr), 0);
  // The second track element writes its guid as 0x2a, which is 2 * 16 + 10 = 42, so its bundle
  // joins the two listed under "42", in document order.
  EXPECT_EQ(loaded(), (std::vector<std::string>{"track_day", "track_props", "track_extra"}));
  EXPECT_EQ(scene->getNameCount(), 3u);
  EXPECT_TRUE(directory->hasGroup("track", 0x10));
  EXPECT_FALSE(directory->hasGroup("track", 0)) << "no scene settings is GUID 0";
  EXPECT_FALSE(directory->hasGroup("track", 7)) << "a scenesettings without children adds nothing";
  EXPECT_EQ(directory->loadGroup("track", 7, nullptr), KtErr::kNotFound);
}

TEST_F(AssetGroups, GlobalEntriesWinOverSceneEntries) {
  ASSERT_EQ(read(kGroups), 0);
  ASSERT_EQ(directory->loadGroup("mixed", 1, nullptr), 0);
  // The scene entry matches GUID 1 and stands earlier in the document, but one global entry in the
  // group is enough to leave it out.
  EXPECT_EQ(loaded(), std::vector<std::string>{"mixed_global"});
  EXPECT_EQ(global->getNameCount(), 1u);
}

TEST_F(AssetGroups, UnknownGroupsAnswerNotFoundAndLoadNothing) {
  ASSERT_EQ(read(kGroups), 0);
  EXPECT_EQ(directory->loadGroup("nested", 0, nullptr), KtErr::kNotFound) << "only children of the root are groups";
  EXPECT_EQ(directory->unloadGroup("missing", 0, nullptr), KtErr::kNotFound);
  EXPECT_FALSE(directory->hasGroup("Track", 42)) << "names compare case-sensitively";
  EXPECT_TRUE(loader.calls.empty());
}

TEST_F(AssetGroups, ListsGiveOneNamePerEntry) {
  ASSERT_EQ(read(kGroups), 0);
  KtVector<const char*> out(&heap());
  ASSERT_EQ(directory->listGlobalGroups(out), 0);
  std::vector<std::string> names = strings(out);
  std::sort(names.begin(), names.end());
  // ui_functional appears twice because it has two bundles. The names are sorted first, so the
  // test does not depend on the order of the listing.
  EXPECT_EQ(names, (std::vector<std::string>{"mixed", "ui_functional", "ui_functional"}));
  ASSERT_EQ(directory->listSceneGroups(out), 0);
  // The same vector still held three names, so 5 rather than 8 shows that a listing replaces its
  // content. The five are three bundles of the first track element, one of mixed and one of the
  // second track element.
  EXPECT_EQ(out.count(), 5u);
}

TEST_F(AssetGroups, BundleNamesAreCutAt95Characters) {
  const std::string name(100, 'n');
  ASSERT_EQ(read("<g><group name=\"big\"><bundle name=\"" + name + "\"/></group></g>"), 0);
  ASSERT_EQ(directory->loadGroup("big", 0, nullptr), 0);
  EXPECT_EQ(loaded(), std::vector<std::string>{name.substr(0, 95)});
}

TEST_F(AssetGroups, EveryBundleIsAttemptedAndTheLastFailureReturned) {
  ASSERT_EQ(read("<g><group name=\"two\"><bundle name=\"a\"/><bundle name=\"a\"/><bundle name=\"b\"/></group></g>"), 0);
  loader.refuseWith = KtErr::kIoError;
  EXPECT_EQ(directory->loadGroup("two", 0, nullptr), KtErr::kIoError);
  // A refused start leaves no reference behind, so the retry below counts from zero.
  EXPECT_EQ(global->getNameCount(), 0u);
  loader.refuseWith = 0;
  ASSERT_EQ(directory->loadGroup("two", 0, nullptr), 0);
  EXPECT_EQ(global->getReferenceCount("a"), 2u) << "a bundle listed twice is handed over twice";
}

TEST_F(AssetGroups, WithARequestListTheCallerWaitsForTheLoads) {
  ASSERT_EQ(read(kGroups), 0);
  KtAsyncRequestList list(&heap());
  ASSERT_EQ(directory->loadGroup("track", 0x10, &list), 0);
  EXPECT_EQ(list.getStatus(), KtErr::kPending);
  // The list reads its requests directly: its status changes without an update() on the set.
  loader.completeAll(KtErr::kIoError);
  EXPECT_EQ(list.getStatus(), KtErr::kIoError);
  KtAsyncRequestList again(&heap());
  // The set has not been updated since the failure and still holds track_night, so this load only
  // adds a reference. With no request to wait for, the second list reports 0.
  ASSERT_EQ(directory->loadGroup("track", 0x10, &again), 0);
  EXPECT_EQ(again.count(), 0u) << "a bundle already held starts no request";
  EXPECT_EQ(again.getStatus(), 0);
}

TEST_F(AssetGroups, FaultsOfTheDocumentKeepWhatWasReadBefore) {
  // The three bad guids differ in their codes: a missing one gives kNoItemLeft, an empty one
  // kBadNumber and one with trailing letters kMalformed.
  const struct {
    const char* what;
    std::string xml;
    KtErrorCode code;
    const char* kept;  // a group read before the fault, or null
  } cases[] = {
      {"second group without name", "<g><group name=\"first\"><bundle name=\"x\"/></group><group><bundle name=\"y\"/></group></g>",
       KtErr::kNoItemLeft, "first"},
      {"bundle without name", "<g><group name=\"first\"><bundle name=\"x\"/><bundle/></group></g>", KtErr::kNoItemLeft,
       "first"},
      {"scene settings without guid", "<g><group name=\"s\"><scenesettings><b name=\"x\"/></scenesettings></group></g>",
       KtErr::kNoItemLeft, nullptr},
      {"scene bundle without name", "<g><group name=\"s\"><scenesettings guid=\"1\"><b/></scenesettings></group></g>",
       KtErr::kNoItemLeft, nullptr},
      {"guid with letters", "<g><group name=\"s\"><scenesettings guid=\"12ab\"><b name=\"x\"/></scenesettings></group></g>",
       KtErr::kMalformed, nullptr},
      {"a negative guid is no fault: it reads as scene settings 0",
       "<g><group name=\"s\"><scenesettings guid=\"-1\"><b name=\"x\"/></scenesettings></group></g>", 0, "s"},
      {"empty guid", "<g><group name=\"s\"><scenesettings guid=\"\"><b name=\"x\"/></scenesettings></group></g>",
       KtErr::kBadNumber, nullptr},
      {"unclosed element", "<g><group name=\"first\"><bundle name=\"x\"/></group><group name=\"y\">", KtErr::kMalformed,
       "first"},
      {"no root", "", KtErr::kMalformed, nullptr},
  };
  for (const auto& c : cases) {
    // A fresh directory for each case, so that a group kept from an earlier document cannot
    // satisfy the check below.
    directory = std::make_unique<KtAssetGroupDirectory>(&pool, scene.get(), global.get());
    EXPECT_EQ(read(c.xml), c.code) << c.what;
    if (c.kept != nullptr) {
      // GUID 0 serves both kinds of kept group: "first" is global and found under any GUID, while
      // "s" is found because its guid of -1 was stored as 0.
      EXPECT_TRUE(directory->hasGroup(c.kept, 0)) << c.what;
    }
  }
}

TEST_F(AssetGroups, TheEntryLimitEndsTheReadWith28) {
  std::string xml = "<g><group name=\"huge\">";
  // The <= writes kMaxEntries + 1 bundles, one more than fits; the entries before the last one
  // stay.
  for (uint32_t i = 0; i <= KtAssetGroupDirectory::kMaxEntries; ++i) xml += "<bundle name=\"b\"/>";
  xml += "</group></g>";
  EXPECT_EQ(read(xml), KtErr::kNoRoom);
  EXPECT_EQ(directory->getEntryCount(), KtAssetGroupDirectory::kMaxEntries);
}

TEST_F(AssetGroups, RefusedAllocationsEndTheReadWith12) {
  // Each round refuses a later allocation. The loop ends with the first read that finishes without
  // a refusal, which must succeed.
  for (int64_t n = 0;; ++n) {
    KtFailingPool failing(KtMemorySystem::getDefault(), n);
    {
      // The inner block destroys the directory before liveBlocks() is read, so a block still live
      // then was leaked by the interrupted read.
      KtAssetGroupDirectory fresh(&failing, scene.get(), global.get());
      KtMemoryReadStream stream(kGroups, static_cast<uint32_t>(std::strlen(kGroups)));
      // The reader takes its memory from heap(), so refusals strike only the directory.
      KtXmlReader reader(&stream, &heap(), 4096);
      const KtErrorCode code = fresh.readXml(reader);
      if (!failing.injected()) {
        EXPECT_EQ(code, 0);
        break;
      }
      // A refused table rehash is not a failure: the map keeps its old table.
      if (code != 0) {
        EXPECT_EQ(code, KtErr::kNoMemory) << "allocation " << n;
      }
    }
    EXPECT_EQ(failing.liveBlocks(), 0u) << "allocation " << n;
    // Bounds the loop in case a refusal is injected in every round.
    ASSERT_LT(n, 1000);
  }
}
} // namespace

namespace {
TEST_F(AssetGroups, TheSampleFileNamesAGlobalAndASceneGroup) {
  std::ifstream file(std::string(KOVA_SOURCE_DIR) + "/data/system/asset_groups.xml");
  std::stringstream text;
  text << file.rdbuf();
  // If the file cannot be opened the text is empty, and the read stops here with kMalformed, as in
  // the "no root" case above.
  ASSERT_EQ(read(text.str()), 0);
  EXPECT_TRUE(directory->hasGroup("global_common", 0));
  EXPECT_TRUE(directory->hasGroup("world_sample", 0));
  EXPECT_TRUE(directory->hasGroup("world_sample", 42));
}
} // namespace
