// The volume's table of contents: signed header, digest, lookups, block map, copies, patch
// layers, and crafted tables refused before use.
#include "storage/volume/kt_volume_toc.h"

#include "base/core/memory/kt_memory_system.h"
#include "kt_volume_fixture.h"
#include "storage/storage_test_support.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace KtVolumeTest;

namespace {

// Checks a volume's table of contents by building tables in memory with KtVolumeBuilder and
// loading them into KtVolumeToc. A description becomes either a sealed base volume or a plain
// patch table; the tests load it, then query paths, blocks and copies or expect a given error
// code. Tests that tamper edit the bytes first and then renew the digest or the seal, so the check
// they are after is the one that answers. Layer tests load base and patch separately before
// attaching one to the other.
constexpr const char* kOtherKey = "ff0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

KtVolumeDesc sample() {
  // big.bin is larger than two blocks of 131072 bytes: 300000 leaves 37856 for a third one. The
  // folder "empty" has no file below it, so it exists only because it is listed in folders.
  KtVolumeDesc desc;
  desc.files = {file("data/config.xml", bytes("<config/>"), 7), file("data/big.bin", pattern(300000), 4),
                file("readme.txt", bytes("hello"))};
  desc.folders = {"empty"};
  return desc;
}

std::vector<uint8_t> sealed(const KtVolumeDesc& desc) { return KtVolumeBuilder::build(desc, "v.qvf")[0].second; }

// The TOC part of a built volume file.
std::vector<uint8_t> tocOf(const std::vector<uint8_t>& volume, const std::vector<uint8_t>& plain) {
  // Only the length of plain is used: the table sits at the very start of the volume and is as
  // long sealed as plain. The volume must be at least that long.
  return std::vector<uint8_t>(volume.begin(), volume.begin() + long(plain.size()));
}

// Builds, seals and loads a base volume in one step. The constructor cannot assert, so it keeps
// the result in code, and a test has to check that before it trusts any lookup. The volume's bytes
// are gone when the constructor returns, so later queries rely on the table not needing them.
struct Loaded {
  KtVolumeToc toc{&storage_test::heap(), &publicKey()};
  KtErrorCode code = 0;
  explicit Loaded(const KtVolumeDesc& desc) {
    const auto volume = sealed(desc);
    code = toc.loadBase(volume.data(), uint32_t(volume.size()));
  }
};

// Sets the patch flag on a copy, so the caller's description stays usable for a base volume. The
// result is not sealed: loadPatch takes the plain table with the digest the builder put in.
std::vector<uint8_t> patchToc(const KtVolumeDesc& desc) {
  KtVolumeDesc patch = desc;
  patch.patch = true;
  return KtVolumeBuilder::plainToc(patch, "p.qvf");
}

TEST(VolumeTocTest, LooksUpPathsIgnoringCaseAndWalksDirectories) {
  Loaded v(sample());
  ASSERT_EQ(v.code, 0);
  const uint32_t config = v.toc.lookup("Data/Config.XML");
  ASSERT_NE(config, KtVolumeToc::kNoNode);
  EXPECT_STREQ(v.toc.getName(config), "config.xml");
  EXPECT_EQ(v.toc.getFileSize(config), 9u);
  EXPECT_EQ(v.toc.lookup("/data/config.xml"), config);
  // A leading slash is ignored but a trailing one is not: "/data/config.xml" is found, while
  // "data/" is not, although "data" is.
  EXPECT_EQ(v.toc.lookup("data/"), KtVolumeToc::kNoNode);
  const uint32_t data = v.toc.lookup("data");
  ASSERT_NE(data, KtVolumeToc::kNoNode);
  EXPECT_TRUE(v.toc.isDirectory(data));
  EXPECT_EQ(v.toc.lookup("data/missing"), KtVolumeToc::kNoNode);
  // A path that goes on below a file, or below a directory without children, must end in kNoNode
  // and not run into some other entry.
  EXPECT_EQ(v.toc.lookup("readme.txt/x"), KtVolumeToc::kNoNode);
  EXPECT_EQ(v.toc.lookup("empty/x"), KtVolumeToc::kNoNode);
  EXPECT_EQ(v.toc.firstChild(v.toc.lookup("empty")), KtVolumeToc::kNoNode);
  // Children come in table order, not sorted: the directory from folders stands ahead of those the
  // file paths bring in.
  EXPECT_EQ(walk(v.toc, ""), "empty,data,readme.txt");
  EXPECT_EQ(walk(v.toc, "data"), "config.xml,big.bin");
  EXPECT_EQ(v.toc.getPartCount(), 1u);
  EXPECT_STREQ(v.toc.getPartName(0), "v.qvf");
}

TEST(VolumeTocTest, BlockMapFollowsTheBlockSize) {
  struct Case {
    size_t size;
    uint32_t blocks;
  };
  // Sizes lie on both sides of each block boundary: 131072 bytes still fit one block and one byte
  // more opens a second. An empty file has no blocks at all.
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{131072, 1}, Case{131073, 2}, Case{262144, 2}, Case{262145, 3}}) {
    KtVolumeDesc desc;
    desc.files = {file("f", pattern(c.size), 4)};
    Loaded v(desc);
    ASSERT_EQ(v.code, 0) << c.size;
    const uint32_t f = v.toc.lookup("f");
    EXPECT_EQ(v.toc.getBlockSize(), 131072u);
    EXPECT_EQ(v.toc.getBlockCount(f), c.blocks) << c.size;
    // AES blocks are stored in whole 128-byte runs.
    uint64_t stored = 0;
    // Each block is rounded up on its own. For 131073 bytes the first block stays 131072 and the
    // last single byte takes 128, so 131200 are stored.
    for (size_t at = 0; at < c.size; at += 131072) stored += (std::min<size_t>(131072, c.size - at) + 127) / 128 * 128;
    EXPECT_EQ(v.toc.getStoredSize(f), stored) << c.size;
    for (uint32_t b = 0; b < c.blocks; ++b) EXPECT_EQ(v.toc.getBlockKind(f, b), uint32_t(KtVolumeToc::kAesEncrypted));
  }
}

TEST(VolumeTocTest, DigestCoversEveryByteAfterTheKeyBlockButNotTheZeroedPair) {
  const std::vector<uint8_t> plain = KtVolumeBuilder::plainToc(sample(), "v.qvf");
  KtCaptureLog log;
  // Starts right behind the first 128 bytes and samples in steps of 37, which keeps the number of
  // sealed loads low while still reaching different parts of the table.
  for (size_t at = 128; at < plain.size(); at += 37) {
    std::vector<uint8_t> changed = plain;
    changed[at] ^= 0x5A;
    // Sealing leaves the digest as it was, so the changed byte gets through the seal and is caught
    // by the digest comparison.
    KtVolumeBuilder::sealBase(changed);
    KtVolumeToc toc(&storage_test::heap(), &publicKey());
    EXPECT_EQ(toc.loadBase(changed.data(), uint32_t(changed.size())), KtErr::kDigestMismatch) << at;
  }
  std::vector<uint8_t> changed = plain;
  // The same change at byte 126 must load without error, which shows that the digest does not
  // depend on that byte.
  changed[126] ^= 0x5A;
  KtVolumeBuilder::sealBase(changed);
  KtVolumeToc toc(&storage_test::heap(), &publicKey());
  EXPECT_EQ(toc.loadBase(changed.data(), uint32_t(changed.size())), 0);
}

TEST(VolumeTocTest, BadHeadersAndShortInputAreRefused) {
  KtCaptureLog log;
  const auto volume = sealed(sample());
  KtVolumeToc toc(&storage_test::heap(), &publicKey());
  EXPECT_EQ(toc.loadBase(volume.data(), 255), KtErr::kInvalid);
  std::vector<uint8_t> plain = KtVolumeBuilder::plainToc(sample(), "v.qvf");
  // The temporary vector lives until the end of the full expression, so its pointer stays valid
  // during the call. The length given is 16 bytes short of the table.
  EXPECT_EQ(toc.loadBase(tocOf(volume, plain).data(), uint32_t(plain.size()) - 16), KtErr::kInvalid);
  plain[0] = 'X';
  // Sealed after the edit, so that the changed first byte is the reason for the refusal and not a
  // broken seal.
  KtVolumeBuilder::sealBase(plain);
  EXPECT_EQ(toc.loadBase(plain.data(), uint32_t(plain.size())), KtErr::kInvalid);
  // The same object has now refused three loads. It must answer like one that was never loaded: no
  // nodes, no parts, block size 0.
  EXPECT_FALSE(toc.isLoaded());
  EXPECT_EQ(toc.lookup("readme.txt"), KtVolumeToc::kNoNode);
  EXPECT_EQ(toc.getPartCount(), 0u);
  EXPECT_EQ(toc.getBlockSize(), 0u);
}

TEST(VolumeTocTest, NoMemoryForTheTableIsCleanlyRefused) {
  KtCaptureLog log;
  // Index 0 refuses the very first allocation. The pool is declared before the table that uses it,
  // so it also outlives it.
  KtFailingPool failing(*&storage_test::heap(), 0);
  const auto volume = sealed(sample());
  KtVolumeToc toc(&failing, &publicKey());
  EXPECT_EQ(toc.loadBase(volume.data(), uint32_t(volume.size())), KtErr::kNoMemory);
  EXPECT_EQ(failing.liveBlocks(), 0u);
}

TEST(VolumeTocTest, NearestCopyIsTakenInTheHeadsPart) {
  KtVolumeDesc desc;
  desc.parts = {"v.qvf", "b.pak"};
  desc.files = {file("a", pattern(1000)), file("f", pattern(200000))};
  // Three copies of one file, in parts 0, 1 and 0. They form a ring, so nextCopy of the third
  // leads back to the first.
  desc.files[1].copyParts = {0, 1, 0};
  Loaded v(desc);
  ASSERT_EQ(v.code, 0);
  const uint32_t f = v.toc.lookup("f");
  const uint32_t first = v.toc.firstCopy(f), second = v.toc.nextCopy(first), third = v.toc.nextCopy(second);
  EXPECT_EQ(v.toc.nextCopy(third), first);
  EXPECT_EQ(v.toc.getPartIndex(second), 1u);
  // Block 1 exists because 200000 bytes exceed one block. Its place in the part is the copy's data
  // offset plus the block's offset within that copy.
  const uint64_t thirdBlock1 = v.toc.getDataOffset(third) + v.toc.getBlockOffset(third, 1);
  // With the head 10 bytes before the third copy's block 1, that copy wins over the first in the
  // same part. Part 1 holds only the second copy, and a part without any copy, such as 7, falls
  // back to the first.
  EXPECT_EQ(v.toc.nearestCopy(f, 1, thirdBlock1 - 10, 0), third);
  EXPECT_EQ(v.toc.nearestCopy(f, 0, 0, 0), first);
  EXPECT_EQ(v.toc.nearestCopy(f, 0, 0, 1), second);
  EXPECT_EQ(v.toc.nearestCopy(f, 0, 0, 7), first);
}

KtVolumeDesc lowerAbc() {
  KtVolumeDesc desc;
  desc.files = {file("dir/A", bytes("a")), file("dir/B", bytes("b-lower")), file("dir/C", bytes("c")),
                file("top.txt", bytes("top"))};
  return desc;
}

TEST(VolumeTocTest, PatchLayerReplacesAndAddsNamesAndDetachesCleanly) {
  Loaded base(lowerAbc());
  ASSERT_EQ(base.code, 0);
  KtVolumeDesc patchDesc;
  patchDesc.parts = {"p.qvf"};
  patchDesc.files = {file("dir/B", bytes("b-from-the-patch")), file("dir/D", bytes("d"))};
  const auto plain = patchToc(patchDesc);
  KtVolumeToc patch(&storage_test::heap(), &publicKey());
  ASSERT_EQ(patch.loadPatch(plain.data(), uint32_t(plain.size())), 0);
  ASSERT_EQ(base.toc.attachLayer(&patch), 0);
  // The patch's names come first in its own order, then those of the base that it does not
  // replace.
  EXPECT_EQ(walk(base.toc, "dir"), "B,D,A,C");
  EXPECT_EQ(walk(base.toc, ""), "dir,top.txt");
  const uint32_t b = base.toc.lookup("DIR/b");
  EXPECT_EQ(base.toc.getFileSize(b), 16u);
  // Parts are numbered through the chain: the base has one part, so the patch's part 0 is seen as
  // 1.
  EXPECT_EQ(base.toc.getPartIndex(b), 1u);
  EXPECT_STREQ(base.toc.getPartName(1), "p.qvf");
  EXPECT_EQ(base.toc.getPartCount(), 2u);
  EXPECT_NE(base.toc.lookup("dir/D"), KtVolumeToc::kNoNode);
  EXPECT_EQ(base.toc.attachLayer(nullptr), KtErr::kInvalid);
  // Layers go on a base only; a patch cannot carry one itself.
  EXPECT_EQ(patch.attachLayer(&base.toc), KtErr::kNotAllowed);

  ASSERT_EQ(base.toc.detachTopLayer(), 0);
  EXPECT_EQ(walk(base.toc, "dir"), "A,B,C");
  // Seven bytes is the length of "b-lower", so the base's own file is visible again.
  EXPECT_EQ(base.toc.getFileSize(base.toc.lookup("dir/B")), 7u);
  EXPECT_EQ(base.toc.lookup("dir/D"), KtVolumeToc::kNoNode);
  EXPECT_EQ(base.toc.getPartCount(), 1u);
  EXPECT_EQ(base.toc.detachTopLayer(), KtErr::kNotAllowed);
}

TEST(VolumeTocTest, TwoLayersStackAndTheTopOneGoesFirst) {
  Loaded base(lowerAbc());
  ASSERT_EQ(base.code, 0);
  KtVolumeDesc first;
  first.files = {file("dir/B", bytes("b1"))};
  KtVolumeDesc second;
  // "b" differs from the lower "B" only in case and still replaces it, and the listing shows the
  // top layer's spelling.
  second.files = {file("dir/E", bytes("e")), file("dir/b", bytes("b2!"))};
  const auto one = patchToc(first), two = patchToc(second);
  KtVolumeToc p1(&storage_test::heap(), &publicKey()), p2(&storage_test::heap(), &publicKey());
  ASSERT_EQ(p1.loadPatch(one.data(), uint32_t(one.size())), 0);
  ASSERT_EQ(p2.loadPatch(two.data(), uint32_t(two.size())), 0);
  ASSERT_EQ(base.toc.attachLayer(&p1), 0);
  ASSERT_EQ(base.toc.attachLayer(&p2), 0);
  EXPECT_EQ(walk(base.toc, "dir"), "E,b,A,C");
  EXPECT_EQ(base.toc.getFileSize(base.toc.lookup("dir/B")), 3u);
  ASSERT_EQ(base.toc.detachTopLayer(), 0);
  EXPECT_EQ(walk(base.toc, "dir"), "B,A,C");
  // Two bytes is "b1" from the first patch, not the base's seven: removing the top layer uncovers
  // the next one down.
  EXPECT_EQ(base.toc.getFileSize(base.toc.lookup("dir/B")), 2u);
}

TEST(VolumeTocTest, IncompatiblePatchesAreRefusedAndLeaveTheChainAsItWas) {
  KtCaptureLog log;
  struct Case {
    const char* name;
    KtVolumeDesc desc;
  };
  KtVolumeDesc ownKeyAes;
  ownKeyAes.keyText = kOtherKey;
  ownKeyAes.files = {file("dir/B", pattern(300), 4)};
  KtVolumeDesc fileOverDirectory;
  fileOverDirectory.files = {file("dir", bytes("x"))};
  KtVolumeDesc directoryOverFile;
  directoryOverFile.files = {file("top.txt/inner", bytes("x"))};
  KtVolumeDesc blockSize;
  blockSize.blockUnits = 2;
  blockSize.files = {file("dir/B", bytes("x"))};
  KtVolumeDesc emptyDirectory;
  emptyDirectory.folders = {"dir"};
  // Names match without case: "Dir" and "dir" would both lie over the volume's one "dir".
  KtVolumeDesc directoryTwice;
  directoryTwice.files = {file("Dir/B", bytes("x")), file("dir/D", bytes("y"))};
  for (const Case& c : {Case{"own key with an AES block", ownKeyAes}, Case{"file over a directory", fileOverDirectory},
                        Case{"directory over a file", directoryOverFile}, Case{"other block size", blockSize},
                        Case{"empty directory", emptyDirectory}, Case{"one directory named twice", directoryTwice}}) {
    // A fresh base for each case, so a patch wrongly accepted in one cannot affect the next.
    Loaded base(lowerAbc());
    ASSERT_EQ(base.code, 0);
    const auto plain = patchToc(c.desc);
    KtVolumeToc patch(&storage_test::heap(), &publicKey());
    // Each patch is valid by itself and must load; only the comparison with the base in
    // attachLayer can refuse it.
    ASSERT_EQ(patch.loadPatch(plain.data(), uint32_t(plain.size())), 0) << c.name;
    EXPECT_EQ(base.toc.attachLayer(&patch), KtErr::kInvalid) << c.name;
    EXPECT_EQ(walk(base.toc, "dir"), "A,B,C") << c.name;
    EXPECT_EQ(walk(base.toc, ""), "dir,top.txt") << c.name;
    EXPECT_EQ(base.toc.getNextLayer(), nullptr) << c.name;
  }
  // The same patch with the volume's key may hold encrypted blocks.
  Loaded base(lowerAbc());
  // Only the key changes here, which pins the first case's refusal on the key and not on the
  // encrypted block.
  ownKeyAes.keyText = KtVolumeDesc().keyText;
  const auto plain = patchToc(ownKeyAes);
  KtVolumeToc patch(&storage_test::heap(), &publicKey());
  ASSERT_EQ(patch.loadPatch(plain.data(), uint32_t(plain.size())), 0);
  EXPECT_EQ(base.toc.attachLayer(&patch), 0);
}

// Offsets of the tables in a TOC built from lowerAbc(), read from its header.
uint32_t word(const std::vector<uint8_t>& t, size_t at) { return t[at] | t[at + 1] << 8 | t[at + 2] << 16 | uint32_t(t[at + 3]) << 24; }
// Writes the lowest byte first, the order word() reads: 0x10000 becomes the bytes 00 00 01 00.
void setWord(std::vector<uint8_t>& t, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) t[at + size_t(i)] = uint8_t(v >> (8 * i));
}

TEST(VolumeTocTest, CraftedPatchTablesAreRefusedBeforeUse) {
  KtCaptureLog log;
  const auto good = patchToc(lowerAbc());
  const uint32_t nodes = word(good, 136), infos = word(good, 140), entries = word(good, 144), links = word(good, 148),
                 blocks = word(good, 156), parts = word(good, 160);
  struct Case {
    const char* name;
    size_t at;
    uint32_t value;
    // Set for 16-bit fields: only two bytes are written, so the neighbouring field keeps its value
    // and cannot cause the refusal instead.
    bool half = false;
  };
  // Node and info records are 20 bytes apart, so nodes + 20 is the second node; within it, 8 is
  // the entry, 12 the first block and 16 the next copy.
  const Case cases[] = {
      {"node table beyond the TOC", 136, 0x7FFFFFFF},
      {"node count beyond its table", 108, 1000},
      {"no nodes", 108, 0},
      {"no parts", 128, 0, true},
      {"block size 0", 132, 0, true},
      {"node entry out of range", nodes + 8, 500},
      {"next copy out of range", nodes + 20 + 16, 77},
      {"first block out of range", nodes + 20 + 12, 400},
      {"part index out of range", infos + 20 * 0 + 4, 9, true},
      {"first child out of range", entries + 4, 99},
      {"name offset out of range", entries + 8, 0x10000},
      {"own node out of range", entries + 16, 99},
      {"sibling out of range", links, 99},
      {"sibling loop", links + 8 * 2, 1},
      {"child loop", entries + 4, 4},
      {"copy ring into another file", nodes + 20 + 16, 2},
      {"block longer than a block can be stored", blocks + 8, 0x7FFFFFFF},
      {"unknown block kind", blocks + 4, 5},
      {"data beyond the part", nodes + 20, 0x7FFFFFF0},
      {"part name out of range", parts + 8, 0x10000},
      {"empty name", entries + 8, 3},
      {"links over the entries", 148, entries},
      {"infos over the nodes", 140, nodes},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    if (c.half) {
      bad[c.at] = uint8_t(c.value);
      bad[c.at + 1] = uint8_t(c.value >> 8);
    } else {
      setWord(bad, c.at, c.value);
    }
    // Without a renewed digest each case would end in kDigestMismatch before its table is
    // examined.
    KtVolumeBuilder::setDigest(bad, true);
    KtVolumeToc toc(&storage_test::heap(), &publicKey());
    EXPECT_EQ(toc.loadPatch(bad.data(), uint32_t(bad.size())), KtErr::kInvalid) << c.name;
    EXPECT_FALSE(toc.isLoaded()) << c.name;
  }
  std::vector<uint8_t> bad = good;
  // Here the digest is left stale on purpose, so the other error code is expected.
  bad[200] ^= 1;
  KtVolumeToc toc(&storage_test::heap(), &publicKey());
  EXPECT_EQ(toc.loadPatch(bad.data(), uint32_t(bad.size())), KtErr::kDigestMismatch);
  (void)links;
}

// Header word 164 names a table no reader uses: whatever a writer put there, base, decrypted
// base and patch tables load and answer as before.
TEST(VolumeTocTest, TheUnreadEighthTableOffsetMayHoldAnyValue) {
  const auto plain = KtVolumeBuilder::plainToc(sample(), "v.qvf");
  // An offset into the middle of a table in use; the same kind of overlap is refused for the
  // offsets at 140 and 148.
  const uint32_t inNodeTable = word(plain, 136) + 4;
  for (const uint32_t value : {0xFFFFFFF0u, 0u, 17u, inNodeTable}) {
    SCOPED_TRACE(value);
    std::vector<uint8_t> decrypted = plain;
    setWord(decrypted, 164, value);
    // The order matters: the word is set, then the digest covers it, and only then is a copy
    // sealed. Sealing works in place, and the plain bytes are still needed for loadDecryptedBase.
    KtVolumeBuilder::setDigest(decrypted, false);
    std::vector<uint8_t> sealedToc = decrypted;
    KtVolumeBuilder::sealBase(sealedToc);
    std::vector<uint8_t> patch = patchToc(sample());
    setWord(patch, 164, value);
    KtVolumeBuilder::setDigest(patch, true);
    KtVolumeToc base(&storage_test::heap(), &publicKey()), opened(&storage_test::heap(), &publicKey()), layer(&storage_test::heap(), &publicKey());
    ASSERT_EQ(base.loadBase(sealedToc.data(), uint32_t(sealedToc.size())), 0);
    ASSERT_EQ(opened.loadDecryptedBase(decrypted.data(), uint32_t(decrypted.size())), 0);
    ASSERT_EQ(layer.loadPatch(patch.data(), uint32_t(patch.size())), 0);
    for (const KtVolumeToc* toc : {&base, &opened, &layer}) {
      EXPECT_EQ(toc->getFileSize(toc->lookup("data/big.bin")), 300000u);
      EXPECT_EQ(walk(*toc, ""), walk(base, ""));
    }
  }
}

} // namespace
