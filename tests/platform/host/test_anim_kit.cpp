// The animation kit stand-in: start and stop over the memory hooks, runtime bundles read entry by
// entry with their bounds, the registry's reference counts, the fast heap and the animation lookup.
#include "platform/host/kt_anim_kit.h"

#include "kt_anim_kit_builder.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Entry = KtAnimKitBuilder::Entry;
std::vector<uint8_t> bundleOf(const std::vector<Entry>& entries) { return KtAnimKitBuilder::bundle(entries); }

// Visitor for readBundle, with the vector passed through the user pointer. The copied entries
// still point into the bundle's bytes, so the bundle must outlive them.
KtErrorCode collect(const KtAnimKit::BundleEntry& e, void* user) {
  static_cast<std::vector<KtAnimKit::BundleEntry>*>(user)->push_back(e);
  return 0;
}

TEST(AnimKit, BundleEntriesComeInOrderWithTheirBytes) {
  const std::vector<uint8_t> bundle = bundleOf({{10, 7, {1, 2, 3}}, {13, 8, {9, 9, 9, 9, 9}}});
  std::vector<KtAnimKit::BundleEntry> seen;
  ASSERT_EQ(KtAnimKit::readBundle(bundle.data(), uint32_t(bundle.size()), collect, &seen), 0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].type, 10u);
  EXPECT_EQ(seen[0].id, 7u);
  EXPECT_EQ(seen[0].size, 3u);
  EXPECT_EQ(seen[0].data[2], 3);
  EXPECT_EQ(seen[1].type, 13u);
  // 8 bytes of bundle header, 16 of entry header, the 3 payload bytes padded to 4, and 16 of the
  // second entry header put this payload at offset 44.
  EXPECT_EQ(seen[1].data, bundle.data() + 8 + 16 + 4 + 16) << "entries start on a word";
}

TEST(AnimKit, EntriesOutsideTheBundleAreRefusedWith22) {
  // The good bundle is 8 + 16 + 8 = 32 bytes long. Its entry count is at byte 4, the entry's size
  // at byte 16 and its alignment at byte 20.
  std::vector<uint8_t> good = bundleOf({{10, 7, {1, 2, 3, 4, 5, 6, 7, 8}}});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> wrongMagic = good, manyEntries = good, cutBytes = good, hugeSize = good, oddAlign = good,
                       hugeAlign = good;
  // 12 is a multiple of 4 but not a power of two, so a test for word alignment alone would let it
  // through.
  oddAlign[20] = 12;
  hugeAlign[23] = 0x80;  // 2^31
  wrongMagic[0] ^= 1;
  manyEntries[4] = 2;
  cutBytes.pop_back();
  // The size becomes 0xFFFFFFFF. Added to the payload offset 24 in 32 bits it would wrap to 23 and
  // seem to fit, so the bound has to be checked without that wrap.
  std::memset(hugeSize.data() + 16, 0xff, 4);
  const Case cases[] = {{"another magic", wrongMagic}, {"a second entry past the end", manyEntries},
                        {"bytes cut", cutBytes}, {"a size past the end", hugeSize},
                        {"an alignment of 12", oddAlign}, {"an alignment of 2^31", hugeAlign}};
  for (const Case& c : cases) {
    KtCaptureLog log;
    std::vector<KtAnimKit::BundleEntry> seen;
    EXPECT_EQ(KtAnimKit::readBundle(c.bytes.data(), uint32_t(c.bytes.size()), collect, &seen), KtErr::kInvalid)
        << c.what;
    EXPECT_TRUE(log.contains("animation kit")) << c.what;
  }
}

TEST(AnimKit, ARegisteredObjectLivesUntilItsLastReferenceGoes) {
  int object = 0;
  // The registry is shared by the whole process, so the test compares with the count it found
  // instead of expecting zero.
  const uint32_t before = KtAnimKit::getObjectCount();
  ASSERT_EQ(KtAnimKit::registerObject(41, 10, &object), 0);
  // A refused duplicate adds no reference: the addRef below returns 2, not 3.
  EXPECT_EQ(KtAnimKit::registerObject(41, 10, &object), KtErr::kAlreadyExists);
  uint32_t type = 0;
  EXPECT_EQ(KtAnimKit::findObject(41, &type), &object);
  EXPECT_EQ(type, 10u);
  EXPECT_EQ(KtAnimKit::addRef(41), 2u) << "a second network asset shares it";
  // Starting from a non-null address shows that release itself writes null while references
  // remain.
  void* freed = &type;
  EXPECT_EQ(KtAnimKit::release(41, &freed), 1u);
  EXPECT_EQ(freed, nullptr) << "the first unload keeps it";
  // The last release hands the pointer back to the caller and does not free it; the object here is
  // a local variable.
  EXPECT_EQ(KtAnimKit::release(41, &freed), 0u);
  EXPECT_EQ(freed, &object);
  EXPECT_EQ(KtAnimKit::findObject(41), nullptr);
  EXPECT_EQ(KtAnimKit::getObjectCount(), before);
  EXPECT_EQ(KtAnimKit::addRef(41), 0u);
}


void* hookAlloc(uint64_t size) { return std::malloc(size); }
void* hookAllocAligned(uint64_t size, uint32_t alignment) {
  // aligned_alloc wants a size that is a multiple of the alignment. For 100 bytes at 64 this gives
  // 163 / 64 = 2, times 64 = 128.
  return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}
void hookFree(void* block) { std::free(block); }
void* hookCopy(void* to, const void* from, uint64_t size) { return std::memcpy(to, from, size); }
uint64_t hookUsable(void*) { return 0; }

TEST(AnimKit, StartsOnlyWithAllSevenHooksAndAllocatesThroughThem) {
  KtAnimKit::MemoryHooks hooks{hookAlloc, hookAllocAligned, hookAlloc, hookFree, hookCopy, hookCopy, hookUsable};
  KtAnimKit::MemoryHooks partial = hooks;
  // Only the last hook is missing, so the check has to reach the end of the set.
  partial.usableSize = nullptr;
  {
    KtCaptureLog log;
    EXPECT_EQ(KtAnimKit::start(partial), KtErr::kInvalid);
    EXPECT_TRUE(log.contains("seven memory hooks"));
  }
  // The refused start must leave the kit stopped, with no partial set of hooks in use.
  EXPECT_EQ(KtAnimKit::allocate(16, 16), nullptr) << "not started";
  ASSERT_EQ(KtAnimKit::start(hooks), 0);
  // A second start is refused rather than swapping the hooks, since blocks from the old allocator
  // could then reach a different free.
  EXPECT_EQ(KtAnimKit::start(hooks), KtErr::kAlreadyStarted);
  void* block = KtAnimKit::allocate(100, 64);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
  KtAnimKit::freeBlock(block);
  // The kit's state is global. Left running, it would make the next test's start return
  // kAlreadyStarted.
  KtAnimKit::stop();
  EXPECT_FALSE(KtAnimKit::isStarted());
}

TEST(AnimKit, FastHeapHandsOutAlignedBlocksUntilItsArenaIsSpent) {
  // With the arena itself on a 16-byte boundary, the expected addresses follow from the offsets
  // alone.
  alignas(16) uint8_t arena[64];
  KtAnimKit::FastHeap heap;
  heap.init(arena, sizeof arena);
  EXPECT_EQ(heap.allocate(3, 1), arena);
  // The first block used byte 0 to 2, so the next multiple of 16 is offset 16. This block ends at
  // 24, and the 40 bytes after it use up the arena exactly.
  EXPECT_EQ(heap.allocate(8, 16), arena + 16);
  EXPECT_EQ(heap.allocate(40, 4), arena + 24);
  EXPECT_EQ(heap.allocate(1, 1), nullptr) << "spent";
  // A size near 2^64 would wrap if added to the current position, so it must be turned down before
  // it can look small.
  EXPECT_EQ(heap.allocate(~uint64_t{0}, 1), nullptr);
  heap.reset();
  EXPECT_EQ(heap.allocate(64, 16), arena);
}

// Animations 100, 101, ... with their names and formats.
std::vector<uint32_t> lookupOf(const std::vector<std::array<const char*, 2>>& animations) {
  std::vector<KtAnimKitBuilder::Animation> list;
  // The id is worked out before the element is added, so the first animation gets 100 and the
  // second 101.
  for (const auto& a : animations) list.push_back({a[0], uint32_t(100 + list.size()), a[1], 0});
  const std::vector<uint8_t> bytes = KtAnimKitBuilder::lookup(list);
  // Copying into words gives the data the alignment of uint32_t. The builder's output must be a
  // whole number of words, because the division drops any remainder.
  std::vector<uint32_t> words(bytes.size() / 4);
  std::memcpy(words.data(), bytes.data(), bytes.size());
  return words;
}

TEST(AnimKit, AnimationLookupGivesIdsByNameAndFormatsById) {
  std::vector<uint32_t> lookup = lookupOf({{"idle", "clip"}, {"hop", "null"}});
  const auto prepare = KtAnimKit::findPrepareFunction(KtAnimKit::kTypeAnimationLookup);
  ASSERT_NE(prepare, nullptr);
  EXPECT_EQ(KtAnimKit::findPrepareFunction(7), nullptr) << "a type the runtime cannot prepare";
  // The size argument is in bytes, hence the factor of 4.
  ASSERT_EQ(prepare(lookup.data(), uint32_t(lookup.size() * 4)), 0);
  uint32_t id = 0;
  ASSERT_EQ(KtAnimKit::findAnimationId(lookup.data(), "hop", &id), 0);
  EXPECT_EQ(id, 101u);
  // Formats are found by animation id, not by position in the list: 100 is the first record.
  EXPECT_STREQ(KtAnimKit::findAnimationFormat(lookup.data(), 100), "clip");
  EXPECT_EQ(KtAnimKit::findAnimationId(lookup.data(), "run", &id), KtErr::kNotFound);
  EXPECT_EQ(KtAnimKit::findAnimationFormat(lookup.data(), 7), nullptr);
}

TEST(AnimKit, LookupsThatPointOutsideThemselvesAreRefusedWith22) {
  const std::vector<uint32_t> good = lookupOf({{"idle", "clip"}});
  std::vector<uint32_t> wrongMagic = good, manyRecords = good, nameOutside = good, unterminated = good;
  wrongMagic[0] ^= 1;
  // At 4 bytes per word, 0x40000000 records of any whole number of words come to a multiple of
  // 2^32, so a 32-bit product would be 0 and pass a size check.
  manyRecords[1] = 0x40000000;
  nameOutside[3] = 4096;
  // Word 4 holds the byte offset of the format text. Filling from there to the end removes every
  // terminator, so the scan for one has to stop at the end of the buffer.
  std::memset(reinterpret_cast<uint8_t*>(unterminated.data()) + unterminated[4], 'x',
              unterminated.size() * 4 - unterminated[4]);
  const std::pair<const char*, std::vector<uint32_t>> cases[] = {{"another magic", wrongMagic},
                                                                 {"more records than bytes", manyRecords},
                                                                 {"a name past the end", nameOutside},
                                                                 {"a format never terminated", unterminated}};
  const auto prepare = KtAnimKit::findPrepareFunction(KtAnimKit::kTypeAnimationLookup);
  for (auto [what, bytes] : cases) {
    KtCaptureLog log;
    EXPECT_EQ(prepare(bytes.data(), uint32_t(bytes.size() * 4)), KtErr::kInvalid) << what;
    EXPECT_TRUE(log.contains("animation kit")) << what;
  }
}

} // namespace
