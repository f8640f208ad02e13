// The world-object store: pending while loading, archive and revive, the saved form and its
// faults, finding by name, and the tag index.
#include "world/kt_world_fixture.h"

#include "base/io/kt_memory_read_stream.h"
#include "base/io/kt_memory_write_stream.h"
#include "storage/archive/kt_archive_reader.h"
#include "storage/archive/kt_archive_tag.h"
#include "storage/archive/kt_archive_writer.h"
#include "support/kt_capture_log.h"
#include "world/kt_properties_module.h"
#include "world/kt_tag_index.h"
#include "world/kt_world_object_store.h"

#include <cstring>

namespace {
// The order of the children counts: the tests reach "ear" as child 0 and "a" as child 1.
const char* const kStoreKart = R"(<templates count="1">
  <template name="Kart">
    <components size="3">
      <component name="root" type="WorldObject">
        <component name="ear" type="TestListener"/>
        <component name="a" type="TestComp"/>
      </component>
    </components>
  </template>
</templates>)";

class WorldStore : public KtWorldTest {
protected:
  void SetUp() override {
    ASSERT_EQ(readTemplates(kStoreKart), 0);
    ASSERT_EQ(properties.initialiseWith(&pool(), KtPropertiesModule::kDefaultQueueSize), 0);
    store = new KtWorldObjectStore(&pool(), &defs, properties.getPropertyStore());
  }
  // The store holds a pointer to the module's property store, so it has to go before the module
  // shuts down.
  void TearDown() override {
    delete store;
    (void)properties.shutdown();
  }
  // Creates a kart under a small id. In normal mode a deferral of 0 makes it active and 1 leaves
  // it pending; while loading it is pending either way. On failure the check reports it and null
  // is returned, so callers that go on to use the record test it first.
  KtWorldObjectRecord* make(const char* name, uint8_t id, uint32_t deferred = 0, const std::string& overrides = "") {
    KtWorldObjectRecord* record = nullptr;
    KtComponentInitContext* def = makeDefinition(name, "Kart", id, overrides);
    // An EXPECT, because a fatal ASSERT can only be used in a function that returns void.
    EXPECT_EQ(store->create(def->id, *def, record, deferred), 0);
    return record;
  }
  static KtWorldObjectComponent& root(KtWorldObjectRecord* record) {
    return *static_cast<KtWorldObjectComponent*>(record->root);
  }
  static KtTestListener& ear(KtWorldObjectRecord* record) {
    return *static_cast<KtTestListener*>(record->root->children[0]);
  }
  std::vector<uint8_t> save() {
    std::vector<uint8_t> bytes(1 << 16);
    KtMemoryWriteStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
    KtArchiveWriter writer(&stream);
    EXPECT_EQ(store->save(writer), 0);
    // Cuts the 65536-byte buffer to what was written, so that tests can find the closing tags by
    // counting back from the end.
    bytes.resize(static_cast<size_t>(stream.tell()));
    return bytes;
  }
  // Hands the code back without checking it, since many callers expect a failure.
  KtErrorCode load(const std::vector<uint8_t>& bytes) {
    KtMemoryReadStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
    KtArchiveReader reader(&stream);
    return store->load(reader);
  }
  // Copies the bytes because the offset need not be aligned: one test walks through the save byte
  // by byte. The caller must make sure that four bytes are left at the offset.
  static uint32_t wordAt(const std::vector<uint8_t>& bytes, size_t offset) {
    uint32_t word = 0;
    std::memcpy(&word, bytes.data() + offset, 4);
    return word;
  }

  KtPropertiesModule properties;
  KtWorldObjectStore* store = nullptr;
};

TEST_F(WorldStore, CreatingWhileLoadingLeavesTheObjectPendingAndUnregistered) {
  // Switches the store to loading mode, in which new objects wait for their saved state.
  ASSERT_EQ(store->resetForLoad(), 0);
  // The deferral is 0, so it is the loading mode alone that holds the object back.
  KtWorldObjectRecord* record = make("Kart_01", 1, 0);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(store->pendingCount(), 1u);
  EXPECT_EQ(store->activeCount(), 0u);
  KtPropertyHandle handle;
  // A pending object is not known to the property store, so even a well-formed path finds nothing.
  EXPECT_EQ(properties.getPropertyStore()->getHandleByPath(handle, "Kart_01.WorldObject.transform", 0), KtErr::kNotFound);
  // The component points at the id inside the record, so the record has to stay where it is while
  // the component lives.
  EXPECT_EQ(record->root->ownerId, &record->id);
}

TEST_F(WorldStore, ADeferralOtherThanZeroOrOneGives14) {
  KtCaptureLog log;
  KtWorldObjectRecord* record = nullptr;
  KtComponentInitContext* def = makeDefinition("Kart_01", "Kart", 1);
  EXPECT_EQ(store->create(def->id, *def, record, 2), KtErr::kMissingObject);
  // The check comes before anything is built, or at least leaves the caller's pointer null.
  EXPECT_EQ(record, nullptr);
}

TEST_F(WorldStore, ArchiveThenReviveRestoresTheTransformHeardOnceAtActivate) {
  KtWorldObjectRecord* record = make("Kart_01", 1, 0, R"(<values name="root"><value name="transform" type="matrix4" value=")" +
                                                         ktTestMatrixText(4, 5, 6) + R"("/></values>)");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(root(record).transform.col[3].x, 4.0f);
  // The override gave 4. With 40 in its place, a revive that fell back on the definition could not
  // pass.
  root(record).transform.col[3].x = 40.0f;  // moved while it lived
  ASSERT_EQ(store->archive(record), 0);
  EXPECT_EQ(record->flags & KtWorldObjectRecord::kArchived, KtWorldObjectRecord::kArchived);
  // The record itself survives archiving and keeps its address; it only moves from the active
  // objects to the archived ones.
  EXPECT_EQ(store->findArchivedById(record->id), record);
  EXPECT_EQ(store->findActiveById(record->id), nullptr);
  g_journal.clear();
  // This definition carries no overrides, so the 40 checked next can only come from the archived
  // state.
  ASSERT_EQ(store->revive(record, *makeDefinition("Kart_01", "Kart", 1), 0), 0);
  EXPECT_EQ(root(record).transform.col[3].x, 40.0f);
  // One call with the restored value: the listener is not told of an earlier, default transform
  // first.
  ASSERT_EQ(ear(record).heard.size(), 1u);
  EXPECT_EQ(ear(record).heard[0].col[3].x, 40.0f);
  EXPECT_EQ(store->findActiveById(record->id), record);
}

TEST_F(WorldStore, ArchivedStateOverTheUsualBufferIsKeptWhole) {
  // The override makes component "a" write 3000 bytes of state, which is how the test gets past
  // the usual buffer.
  KtWorldObjectRecord* record = make("Big", 1, 0, R"(<values name="a"><value name="stateBytes" type="uint32" value="3000"/></values>)");
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(store->archive(record), 0);
  // Larger than 3000, as the blob holds more than this one component's bytes.
  EXPECT_GT(record->blobSize, 3000u);
  ASSERT_EQ(store->revive(record, *makeDefinition("Big", "Kart", 1), 0), 0);
  // The new definition does not mention stateBytes, so the number must have come back through the
  // blob.
  EXPECT_EQ(static_cast<KtTestComponent*>(record->root->children[1])->stateBytes, 3000u);
}

TEST_F(WorldStore, FindActiveByNameIgnoresCaseAndNeverAnswersPendingOrArchived) {
  KtWorldObjectRecord* active = make("Kart_01", 1);
  // Deferred by 1, so it exists but stays pending.
  make("Kart_02", 2, 1);
  KtWorldObjectRecord* archived = make("Kart_03", 3);
  ASSERT_EQ(store->archive(archived), 0);
  EXPECT_EQ(store->findActiveByName("kart_01"), active);
  // Spelled in capitals, which would match if pending objects were searched; the state is what
  // rules it out.
  EXPECT_EQ(store->findActiveByName("KART_02"), nullptr);
  EXPECT_EQ(store->findActiveByName("Kart_03"), nullptr);
  KtVector<KtWorldObjectRecord*> list(&pool());
  ASSERT_EQ(list.setCapacity(1, 8), 0);
  ASSERT_EQ(store->listActive(list), 0);
  EXPECT_EQ(list.count(), 1u);
}

TEST_F(WorldStore, FindActiveByIdWithASlotFollowsTheObjectWhenTheListMoves) {
  KtWorldObjectRecord* first = make("Kart_01", 1);
  KtWorldObjectRecord* second = make("Kart_02", 2);
  KtWorldObjectRecord* third = make("Kart_03", 3);
  // The slot goes in as a guess and comes out as the place found. A wrong guess costs a search but
  // never gives the wrong object, since the id decides.
  uint32_t slot = 0;  // a stale slot: the first object sits there
  EXPECT_EQ(store->findActiveById(third->id, slot), third);
  EXPECT_EQ(slot, 2u);
  ASSERT_EQ(store->destroy(first), 0);  // the list closes up under the slot
  EXPECT_EQ(store->findActiveById(third->id, slot), third);
  // With the first object gone, the third has moved from place 2 to 1, and the lookup corrects the
  // slot.
  EXPECT_EQ(slot, 1u);
  const KtWorldObjectId gone = second->id;
  // Archiving takes the second object out of the active list as well, which leaves the third at
  // place 0.
  ASSERT_EQ(store->archive(second), 0);
  uint32_t kept = 0;
  EXPECT_EQ(store->findActiveById(gone, kept), nullptr);
  EXPECT_EQ(kept, 0u);  // nothing found leaves the slot as it was
  // A guess beyond the end of the list is allowed and handled like any other wrong one.
  uint32_t outside = 99;
  EXPECT_EQ(store->findActiveById(third->id, outside), third);
  EXPECT_EQ(outside, 0u);
}

TEST_F(WorldStore, SaveWritesOneArchivedAndThreeLiveEntries) {
  ASSERT_EQ(store->archive(make("Archived", 1)), 0);
  make("Active_A", 2);
  make("Active_B", 3);
  // Still pending, yet it is saved among the live entries, which makes three with the two active
  // ones.
  make("Pending", 4, 1);
  const std::vector<uint8_t> bytes = save();
  EXPECT_EQ(wordAt(bytes, 0), ktArchiveTag("wobs"));
  EXPECT_EQ(wordAt(bytes, 4), ktArchiveTag("arch"));
  // The count of archived entries. The 16-byte id follows at 12 to 27, which puts the entry's tag
  // at 28 and its flags at 32.
  EXPECT_EQ(wordAt(bytes, 8), 1u);
  EXPECT_EQ(bytes[12], 1u);  // the archived object's id
  EXPECT_EQ(wordAt(bytes, 28), ktArchiveTag("wobj"));
  EXPECT_EQ(wordAt(bytes, 32) & KtWorldObjectRecord::kArchived, KtWorldObjectRecord::kArchived);
  // The blob's length is not fixed, so the start of the live section is searched for from byte 36,
  // just past the flags. Zero means not found, which is unambiguous because the search starts
  // later than that.
  size_t woin = 0;
  for (size_t at = 36; at + 8 <= bytes.size() && woin == 0; ++at)
    if (wordAt(bytes, at) == ktArchiveTag("woin")) woin = at;
  ASSERT_NE(woin, 0u);
  // Each section ends with the tag it began with, so the archive's closing tag stands right before
  // the live section.
  EXPECT_EQ(wordAt(bytes, woin - 4), ktArchiveTag("arch"));
  EXPECT_EQ(wordAt(bytes, woin + 4), 3u);
  // The sections close in reverse order, the inner one first.
  EXPECT_EQ(wordAt(bytes, bytes.size() - 8), ktArchiveTag("woin"));
  EXPECT_EQ(wordAt(bytes, bytes.size() - 4), ktArchiveTag("wobs"));
}

TEST_F(WorldStore, LoadRestoresTheSavedWorldIntoTheRebuiltOne) {
  ASSERT_EQ(store->archive(make("Archived", 1)), 0);
  KtWorldObjectRecord* moved = make("Moved", 2);
  root(moved).transform.col[3].z = 9.0f;
  make("Waiting", 3, 1);
  const std::vector<uint8_t> bytes = save();

  ASSERT_EQ(store->resetForLoad(), 0);
  EXPECT_EQ(store->activeCount() + store->pendingCount() + store->archivedCount(), 0u);
  // Loading does not create live objects: the world is built again under the same ids, and the
  // save then decides what becomes of each one.
  for (uint8_t id = 1; id <= 3; ++id) make(id == 1 ? "Archived" : id == 2 ? "Moved" : "Waiting", id);
  EXPECT_EQ(store->pendingCount(), 3u);
  g_journal.clear();
  ASSERT_EQ(load(bytes), 0);
  EXPECT_EQ(store->getMode(), KtWorldObjectStore::kModeNormal);
  EXPECT_EQ(store->archivedCount(), 1u);
  // Of three pending objects one ends archived, one active and one still pending, the states they
  // had when saved.
  EXPECT_EQ(store->activeCount(), 1u);
  EXPECT_EQ(store->pendingCount(), 1u);
  KtWorldObjectRecord* restored = store->findActiveByName("Moved");
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(root(restored).transform.col[3].z, 9.0f);
  // The rebuilt listener hears once, and already with the loaded value.
  ASSERT_EQ(ear(restored).heard.size(), 1u);
  EXPECT_EQ(ear(restored).heard[0].col[3].z, 9.0f);
}

TEST_F(WorldStore, ALiveEntryWithoutPendingObjectIsSkippedTheRestRestoredAnd5Returned) {
  KtWorldObjectRecord* gone = make("Gone", 1);
  root(gone).transform.col[3].x = 1.0f;
  KtWorldObjectRecord* kept = make("Kept", 2);
  root(kept).transform.col[3].x = 2.0f;
  const std::vector<uint8_t> bytes = save();
  ASSERT_EQ(store->resetForLoad(), 0);
  // Only one of the two saved objects is rebuilt, so the entry for id 1 has nothing to go to.
  make("Kept", 2);
  KtCaptureLog log;
  // The call reports the failure, but only after going through the remaining entries, so a failed
  // load may still have changed the store.
  EXPECT_EQ(load(bytes), KtErr::kIoError);
  KtWorldObjectRecord* restored = store->findActiveByName("Kept");
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(root(restored).transform.col[3].x, 2.0f);
  EXPECT_TRUE(log.contains("no pending object"));
}

TEST_F(WorldStore, AnArchivedEntryWithoutItsBlobAnswers5) {
  // "wobs" "arch" 1, id, "wobj" flags without the archived bit, "wobj" ...
  std::vector<uint8_t> bytes;
  auto put = [&](uint32_t word) { bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&word), reinterpret_cast<uint8_t*>(&word) + 4); };
  put(ktArchiveTag("wobs"));
  put(ktArchiveTag("arch"));
  put(1);
  // The id as four words: 7, 0, 0, 0.
  for (int i = 0; i < 4; ++i) put(i == 0 ? 7 : 0);
  put(ktArchiveTag("wobj"));
  // This is kArchive, not kArchived, so the entry does not claim to hold a blob.
  put(KtWorldObjectRecord::kArchive);
  put(ktArchiveTag("wobj"));
  put(ktArchiveTag("arch"));
  put(ktArchiveTag("woin"));
  put(0);
  put(ktArchiveTag("woin"));
  put(ktArchiveTag("wobs"));
  ASSERT_EQ(store->resetForLoad(), 0);
  KtCaptureLog log;
  EXPECT_EQ(load(bytes), KtErr::kIoError);
  // A failed load leaves loading mode too; otherwise later objects would stay pending.
  EXPECT_EQ(store->getMode(), KtWorldObjectStore::kModeNormal);
  EXPECT_TRUE(log.contains("without its blob"));
}

TEST_F(WorldStore, ALiveEntryClaimingArchivedStateAnswers5AndLeavesTheStoreWhole) {
  std::vector<uint8_t> bytes;
  auto put = [&](uint32_t word) { bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&word), reinterpret_cast<uint8_t*>(&word) + 4); };
  put(ktArchiveTag("wobs"));
  put(ktArchiveTag("arch"));
  put(0);
  put(ktArchiveTag("arch"));
  put(ktArchiveTag("woin"));
  put(1);
  // Id 2, the same as the object made below, so the entry does find its pending object and the
  // flag is what fails.
  for (int i = 0; i < 4; ++i) put(i == 0 ? 2 : 0);
  put(ktArchiveTag("wobj"));
  put(KtWorldObjectRecord::kArchived);
  put(0);
  put(ktArchiveTag("wobj"));
  put(ktArchiveTag("woin"));
  put(ktArchiveTag("wobs"));
  ASSERT_EQ(store->resetForLoad(), 0);
  KtWorldObjectRecord* record = make("Live", 2);
  KtCaptureLog log;
  EXPECT_EQ(load(bytes), KtErr::kIoError);
  // The flag from the save must not reach the record, which has no archived state to go with it.
  EXPECT_EQ(record->flags & KtWorldObjectRecord::kArchived, 0u);
  EXPECT_EQ(store->pendingCount(), 1u);
  // The object is still in exactly one list, so everything can be destroyed as usual.
  EXPECT_EQ(store->destroyAll(), 0);
  EXPECT_EQ(store->pendingCount() + store->activeCount() + store->archivedCount(), 0u);
}

TEST_F(WorldStore, TruncatedSavesFailWithoutCrashing) {
  ASSERT_EQ(store->archive(make("Archived", 1)), 0);
  make("Live", 2);
  const std::vector<uint8_t> bytes = save();
  KtCaptureLog log;
  // Steps of 3 against four-byte words cut at every position within a word. The full length is
  // never reached, so no round may succeed.
  for (size_t cut = 0; cut < bytes.size(); cut += 3) {
    // Each round starts from an emptied store and a rebuilt world, because the failed load before
    // may have restored part of it.
    ASSERT_EQ(store->resetForLoad(), 0);
    make("Archived", 1);
    make("Live", 2);
    EXPECT_NE(load(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut))), 0) << cut;
    EXPECT_EQ(store->getMode(), KtWorldObjectStore::kModeNormal);
  }
}

TEST(TagIndex, GivesZeroThenOneThenTheSameIndexAgain) {
  KtTagIndex tags(&KtMemorySystem::getDefault());
  EXPECT_EQ(tags.getIndex(KtShortName("red")), 0u);
  EXPECT_EQ(tags.getIndex(KtShortName("blue")), 1u);
  // Indices are given out in the order the tags are first seen, and asking again neither changes
  // an index nor adds to the count.
  EXPECT_EQ(tags.getIndex(KtShortName("red")), 0u);
  EXPECT_EQ(tags.getCount(), 2u);
}
} // namespace
