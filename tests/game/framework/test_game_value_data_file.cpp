// Game-value data files: every type code through a written file, the running scramble key,
// acceptance and verification, the fault table, processing on a worker, and the sample file.
#include "game_value_fixture.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/jobs/kt_worker_set.h"
#include "base/jobs/kt_worker_thread_task.h"
#include "base/text/kt_md5.h"
#include "base/thread/kt_thread.h"
#include "framework/gamevalues/game_value_curve.h"
#include "framework/gamevalues/game_value_data_keys.h"
#include "framework/gamevalues/game_value_xy_curve.h"
#include "support/kt_capture_log.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

using GameValueDataFile = GameValueFixture;

constexpr uint32_t kWaitBound = 10000;  // every wait ends well within this

// Overwrites four bytes in place, lowest byte first, so at + 4 must not pass the end. For example,
// putU32(b, 20, 3) stores 03 00 00 00 in the entry count, the last word of the 24-byte header.
void putU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Some texts show where kinds differ. Code 0 reads "0x10" as 0, stopping at the x, while code 12
// takes the base from the prefix: "0x10" is 16 and "010" is octal 8. Code 5 accepts "TRUE" and
// "True", but "1" is false. Several checks pass a default unlike the expected result, so a missing
// value cannot pass for a parsed one.
TEST_F(GameValueDataFile, EveryTypeCodeMakesItsKind) {
  // Each check is a function of its own, so a failed ASSERT inside it returns from that check only
  // and the remaining cases still run.
  struct Case {
    uint8_t code;
    const char* text;
    std::function<void(const GameValue*)> check;
  } cases[] = {
      {0, "-42", [](const GameValue* v) { EXPECT_EQ(GameValueInt::read(v), -42); }},
      {0, "0x10", [](const GameValue* v) { EXPECT_EQ(GameValueInt::read(v, -1), 0); }},
      {1, "2.5", [](const GameValue* v) { EXPECT_EQ(GameValueFloat::read(v), 2.5f); }},
      {2, "hello, world", [](const GameValue* v) { EXPECT_STREQ(GameValueString::read(v), "hello, world"); }},
      {3, "three", [](const GameValue* v) { EXPECT_STREQ(GameValueString::read(v), "three"); }},
      {4, "four", [](const GameValue* v) { EXPECT_STREQ(GameValueString::read(v), "four"); }},
      {5, "TRUE", [](const GameValue* v) { EXPECT_TRUE(GameValueBool::read(v)); }},
      {5, "True", [](const GameValue* v) { EXPECT_TRUE(GameValueBool::read(v)); }},
      {5, "1", [](const GameValue* v) { EXPECT_FALSE(GameValueBool::read(v, true)); }},
      {6, "ignored", [](const GameValue* v) {
         ASSERT_NE(v, nullptr);
         EXPECT_EQ(v->getType(), GameValueType::kTrigger);
         // A trigger carries no data: the text "ignored" leaves its first word at 0.
         EXPECT_EQ(v->firstWord(), 0u);
       }},
      {7, "1,-2,3", [](const GameValue* v) {
         const KtVector<int32_t>* list = GameValueIntList::getList(v);
         ASSERT_NE(list, nullptr);
         ASSERT_EQ(list->count(), 3u);
         EXPECT_EQ((*list)[1], -2);
       }},
      {8, "0.5,1.5", [](const GameValue* v) {
         const KtVector<float>* list = GameValueFloatList::getList(v);
         ASSERT_NE(list, nullptr);
         ASSERT_EQ(list->count(), 2u);
         EXPECT_EQ((*list)[1], 1.5f);
       }},
      {9, "0,1,2,3,4", [](const GameValue* v) {
         const GameValueControlCurve* curve = GameValueCurve::getControlPoints(v);
         ASSERT_NE(curve, nullptr);
         EXPECT_EQ(curve->count, 5.0f);
       }},
      {10, "0,1,0.5,2,1,3", [](const GameValue* v) {
         const GameValueXYCurveData* curve = GameValueXYCurve::getCurve(v);
         ASSERT_NE(curve, nullptr);
         ASSERT_EQ(curve->count, 3u);
         // The text is read as x,y pairs, so "0,1,0.5,2,1,3" gives the points (0,1), (0.5,2) and
         // (1,3), stored as separate arrays of xs and ys.
         const float xs[] = {0, 0.5f, 1}, ys[] = {1, 2, 3};
         for (int i = 0; i < 3; ++i) EXPECT_EQ(curve->xs[i], xs[i]) << i;
         for (int i = 0; i < 3; ++i) EXPECT_EQ(curve->ys[i], ys[i]) << i;
       }},
      // Alpha 0xFF, red 0x10, green 0x20, blue 0x30: the word 0xFF102030 as signed decimal.
      {11, "-15720400", [](const GameValue* v) {
         const uint32_t* colour = GameValueColour::getColour(v);
         ASSERT_NE(colour, nullptr);
         uint8_t bytes[4];
         // Copied out to compare the bytes in memory order, which is red, green, blue, alpha. The
         // text's word has alpha highest and blue lowest, so loading has to rearrange the channels
         // rather than store the number as it is.
         std::memcpy(bytes, colour, 4);
         EXPECT_EQ(bytes[0], 0x10);
         EXPECT_EQ(bytes[1], 0x20);
         EXPECT_EQ(bytes[2], 0x30);
         EXPECT_EQ(bytes[3], 0xFF);
       }},
      {12, "0x10", [](const GameValue* v) { EXPECT_EQ(GameValueInt::read(v), 16); }},
      {12, "010", [](const GameValue* v) { EXPECT_EQ(GameValueInt::read(v), 8); }},
      {12, "4294967295", [](const GameValue* v) { EXPECT_EQ(static_cast<uint32_t>(GameValueInt::read(v)), 0xFFFFFFFFu); }},
  };
  for (bool verify : {true, false}) {
    GameValueDataWriter writer(GameValueDatabase::kMain);
    // Names carry the case index and not the type code, because several cases share a code and
    // would otherwise shadow one another.
    for (size_t i = 0; i < std::size(cases); ++i) writer.add(("case." + std::to_string(i)).c_str(), cases[i].code, cases[i].text);
    ASSERT_EQ(load(writer, verify), 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
      // The checks do not know which row called them, so the trace adds the code, text and verify
      // mode to any failure message.
      SCOPED_TRACE(::testing::Message() << "code " << int(cases[i].code) << " text " << cases[i].text << " verify " << verify);
      cases[i].check(valueOf(("case." + std::to_string(i)).c_str()));
    }
  }
}

// Empty text still produces a value object. The defaults -1 and true would show through if the
// value were missing, so reading 0 and false proves that it was made.
TEST_F(GameValueDataFile, EmptyTextMakesZeroValues) {
  GameValueDataWriter writer(GameValueDatabase::kMain);
  for (uint8_t code : {0, 1, 2, 5, 7, 8}) writer.add(("empty." + std::to_string(code)).c_str(), code, "");
  ASSERT_EQ(load(writer), 0);
  EXPECT_EQ(GameValueInt::read(valueOf("empty.0"), -1), 0);
  EXPECT_EQ(GameValueFloat::read(valueOf("empty.1"), -1), 0.0f);
  EXPECT_STREQ(GameValueString::read(valueOf("empty.2")), "");
  // Needed besides the comparison above, because reading a missing string also gives "".
  ASSERT_NE(valueOf("empty.2"), nullptr);
  EXPECT_FALSE(GameValueBool::read(valueOf("empty.5"), true));
  ASSERT_NE(GameValueIntList::getList(valueOf("empty.7")), nullptr);
  // An empty list text counts as one empty element, which parses as 0. The list is therefore never
  // shorter than one element here.
  ASSERT_EQ(GameValueIntList::getList(valueOf("empty.7"))->count(), 1u);
  EXPECT_EQ((*GameValueIntList::getList(valueOf("empty.7")))[0], 0);
  ASSERT_EQ(GameValueFloatList::getList(valueOf("empty.8"))->count(), 1u);
}

// A type code without a kind does not make the file malformed. Its entry is added with a null
// value, so hasValue answers true although there is nothing to read.
TEST_F(GameValueDataFile, UnknownCodeIsKnownWithoutValue) {
  GameValueDataWriter writer(GameValueDatabase::kMain);
  writer.add("later.kind", 13, "data");
  writer.add("plain", 0, "4");
  ASSERT_EQ(load(writer), 0);
  EXPECT_TRUE(db->hasValue("later.kind"));
  EXPECT_EQ(valueOf("later.kind"), nullptr);
  EXPECT_EQ(GameValueInt::read(valueOf("plain")), 4) << "the entry after it still reads";
}

TEST_F(GameValueDataFile, ScrambleKeyRunsOnAcrossEntries) {
  GameValueDataWriter writer(GameValueDatabase::kMain);
  // Keeps the entries in the order they are added, which the byte offsets below depend on.
  writer.setSorted(false);
  writer.addHash(1, GameValueCode::kString, "abc");
  writer.addHash(2, GameValueCode::kString, "de");
  std::vector<uint8_t> bytes = writer.write();
  // The second text starts where the first left the key: at position 3.
  const size_t second = 24 + 9 + 3 + 1 + 9;
  // The offset adds up to 46: the 24-byte header, the first entry's 9-byte head, its 3 text bytes
  // and terminator, then the second entry's 9-byte head. Scrambling adds a key byte to each text
  // byte modulo 256. The three letters of "abc" used key positions 0 to 2, and the terminator used
  // none, so 'd' meets position 3.
  EXPECT_EQ(bytes[second], static_cast<uint8_t>('d' + GameValueDataKeys::kScrambleKey[3]));
  EXPECT_EQ(bytes[second + 1], static_cast<uint8_t>('e' + GameValueDataKeys::kScrambleKey[4]));
  EXPECT_EQ(bytes[second + 2], 0) << "terminators are not scrambled";
  ASSERT_EQ(load(bytes), 0);
  EXPECT_STREQ(GameValueString::read(db->lookupHash(2)->value), "de");
}

TEST_F(GameValueDataFile, FilesOfNoMoreThanAHeaderAddNothing) {
  GameValueDataWriter writer(GameValueDatabase::tag("NEWL"));
  std::vector<uint8_t> header = writer.write();
  ASSERT_EQ(header.size(), 24u);
  // A header on its own counts as empty whatever its count says, so these 24 bytes must not be
  // reported as malformed.
  putU32(header, 20, 5);  // a count without entries
  // The sizes stand for no bytes at all, a header cut short and a header exactly.
  for (size_t size : {0, 10, 24}) {
    std::vector<uint8_t> bytes(header.begin(), header.begin() + static_cast<long>(size));
    KtCaptureLog log;
    GameValueDataAsset asset(bytes.data(), static_cast<uint32_t>(size), db.get(), false);
    EXPECT_FALSE(asset.isAccepted()) << size;
    // Not accepted together with result 0 marks an empty file. A refused file is also not
    // accepted, but carries an error code, so callers need both answers to tell the two apart.
    EXPECT_EQ(asset.getAcceptResult(), 0) << size;
    EXPECT_FALSE(asset.isPending());
    EXPECT_EQ(asset.waitProcessed(0), 0) << "an empty asset is complete at once";
    EXPECT_TRUE(log.lines().empty());
  }
  EXPECT_EQ(db->findLayer(GameValueDatabase::tag("NEWL")), nullptr);
}

TEST_F(GameValueDataFile, DigestMadeWithOtherKeysIsReportedAndAddsNothing) {
  const uint8_t otherKey[16] = {1};
  GameValueDataWriter::Keys keys = GameValueDataWriter::programKeys();
  GameValueDataWriter writer(GameValueDatabase::tag("NEWL"));
  writer.add("a", 0, "1");
  std::vector<std::vector<uint8_t>> refused;
  for (int variant = 0; variant < 2; ++variant) {
    // A fresh copy of the right keys for each variant, so that exactly one of them is wrong: the
    // digest key in the first, the salt in the second.
    GameValueDataWriter::Keys wrong = keys;
    if (variant == 0) wrong.digestKey = otherKey;
    else wrong.salt = "other salt";
    std::vector<uint8_t> bytes = writer.write(wrong);
    KtCaptureLog log;
    GameValueDataAsset asset(bytes.data(), static_cast<uint32_t>(bytes.size()), db.get(), true);
    EXPECT_FALSE(asset.isAccepted());
    EXPECT_EQ(asset.getAcceptResult(), KtErr::kDigestMismatch);
    EXPECT_TRUE(log.contains("digest")) << log.text();
    // A refused asset has no work left, so even a wait of 0 succeeds and nobody waiting on it gets
    // stuck.
    EXPECT_EQ(asset.waitProcessed(0), 0) << "the asset still completes";
    // Submitting a refused asset is allowed and must have no effect, which the missing layer
    // confirms.
    asset.submit(nullptr);
    EXPECT_EQ(db->findLayer(GameValueDatabase::tag("NEWL")), nullptr);
    refused.push_back(bytes);
  }
  // Without verification the same bytes are accepted, whatever the first 16 hold.
  for (std::vector<uint8_t>& bytes : refused) {
    // The first 16 bytes hold the digest. Overwriting them shows that an unverified load does not
    // look at them at all.
    std::memset(bytes.data(), 0xEE, 16);
    ASSERT_EQ(load(bytes, false), 0);
  }
  EXPECT_TRUE(db->hasValue("a"));
}

TEST_F(GameValueDataFile, MalformedFilesAreRefusedWhole) {
  // Two good entries, then the fault in the layout of the second.
  GameValueDataWriter writer(GameValueDatabase::tag("BADF"));
  writer.setSorted(false);
  writer.addHash(1, GameValueCode::kInt, "7");
  writer.addHash(2, GameValueCode::kString, "abcd");
  const std::vector<uint8_t> good = writer.write();
  // The second entry starts at 35: the 24-byte header, a 9-byte entry head, the text "7" and its
  // terminator. Its length word is 5 bytes in, at 40, its text fills 44 to 47, and its terminator
  // at 48 is the last byte of the file.
  const size_t second = 24 + 9 + 1 + 1;
  // Every damage function edits a copy of the good file. The text length of 5 is the tightest
  // case: five text bytes and a terminator starting at 44 need 50 bytes, and the file has 49. The
  // length 0xFFFFFFFE is -2 when read as signed.
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  } cases[] = {
      {"count beyond what the bytes hold", [](std::vector<uint8_t>& b) { putU32(b, 20, 0xFFFFFFFFu); }},
      {"one entry more than present", [](std::vector<uint8_t>& b) { putU32(b, 20, 3); }},
      {"negative text length", [&](std::vector<uint8_t>& b) { putU32(b, second + 5, 0xFFFFFFFEu); }},
      {"text length past the end", [&](std::vector<uint8_t>& b) { putU32(b, second + 5, 5); }},
      {"huge text length", [&](std::vector<uint8_t>& b) { putU32(b, second + 5, 0x7FFFFFFFu); }},
      {"missing terminator", [&](std::vector<uint8_t>& b) { b.back() = 'x'; }},
      {"entry header cut", [&](std::vector<uint8_t>& b) { b.resize(second + 4); }},
      {"bytes after the last entry", [](std::vector<uint8_t>& b) { b.push_back(0); }},
      {"fewer entries than the bytes", [](std::vector<uint8_t>& b) { putU32(b, 20, 1); }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    // Both modes must give the same answer, because the layout check does not depend on the digest
    // check.
    for (bool verify : {false, true}) {
      if (verify) {
        // Re-sign the damaged bytes so that only the layout is wrong.
        GameValueDataWriter::Keys keys = GameValueDataWriter::programKeys();
        KtMd5 md5;
        // The digest covers the ten salt bytes first, then everything from byte 16 on, which
        // leaves out only the digest itself. The shortest damaged file has 39 bytes, so the
        // subtraction of 16 cannot wrap.
        KtMd5::update(md5, keys.salt, 10);
        KtMd5::update(md5, bytes.data() + 16, bytes.size() - 16);
        KtMd5::finish(md5);
        // The file stores each digest byte plus the matching key byte, modulo 256, so plain MD5
        // output in the first 16 bytes would count as a mismatch.
        for (int i = 0; i < 16; ++i) bytes[i] = static_cast<uint8_t>(md5.digest[i] + keys.digestKey[i]);
      }
      KtCaptureLog log;
      GameValueDataAsset asset(bytes.data(), static_cast<uint32_t>(bytes.size()), db.get(), verify);
      EXPECT_EQ(asset.getAcceptResult(), KtErr::kMalformed) << c.what;
      EXPECT_FALSE(asset.isAccepted()) << c.what;
      EXPECT_TRUE(log.contains("game-value data")) << c.what;
      asset.submit(nullptr);
      // The first entry is intact in most cases, yet it must not be added either: the whole layout
      // is checked before any entry reaches the database.
      EXPECT_EQ(db->findLayer(GameValueDatabase::tag("BADF")), nullptr) << c.what << ": nothing added";
    }
  }
  // The undamaged bytes load, so the refusals above come from the damage and not from the file
  // they started with.
  ASSERT_EQ(load(good), 0);
  EXPECT_EQ(db->findLayer(GameValueDatabase::tag("BADF"))->entries.count(), 2u);
}

TEST_F(GameValueDataFile, RoundTripsWithAndWithoutVerification) {
  GameValueDataWriter writer(GameValueDatabase::kMain);
  for (int i = 0; i < 500; ++i) writer.add(("n." + std::to_string(i)).c_str(), GameValueCode::kInt, std::to_string(i * 3));
  for (bool verify : {true, false}) {
    // Declared before the asset, so the bytes are destroyed after it.
    std::vector<uint8_t> bytes = writer.write();
    GameValueDataAsset asset(bytes.data(), static_cast<uint32_t>(bytes.size()), db.get(), verify);
    ASSERT_TRUE(asset.isAccepted());
    EXPECT_EQ(asset.getLayerTag(), GameValueDatabase::kMain);
    EXPECT_EQ(asset.getEntryCount(), 500u);
    // Accepting a file only checks it. The asset stays pending until submit() has its entries
    // processed.
    EXPECT_TRUE(asset.isPending());
    // Without a worker set the job runs on the calling thread, so all 500 entries are in the
    // database when submit() returns.
    asset.submit(nullptr);
    EXPECT_FALSE(asset.isPending());
    EXPECT_EQ(asset.getEntriesProcessed(), 500u);
  }
  // Sorted by the writer: the binary search finds every name.
  for (int i = 0; i < 500; ++i) EXPECT_EQ(GameValueInt::read(valueOf(("n." + std::to_string(i)).c_str()), -1), i * 3) << i;
}

TEST_F(GameValueDataFile, ProcessesOnAWorkerThread) {
  KtWorkerSet set(&KtMemorySystem::getDefault(), 4096);
  KtThread thread("gv_worker", 0);
  KtWorkerThreadTask worker("gv_worker", &KtMemorySystem::getDefault(), 3, 0);
  set.addWorker(&worker);
  // The worker already runs when the job is submitted, so from then on this thread may read
  // results only after waitProcessed has returned.
  ASSERT_EQ(worker.startOn(thread), 0);
  GameValueDataWriter writer(GameValueDatabase::kMain);
  for (int i = 0; i < 2000; ++i) writer.add(("w." + std::to_string(i)).c_str(), GameValueCode::kFloat, "0.25");
  std::vector<uint8_t> bytes = writer.write();
  KtCaptureLog log;
  GameValueDataAsset asset(bytes.data(), static_cast<uint32_t>(bytes.size()), db.get(), true);
  asset.submit(&set);
  ASSERT_EQ(asset.waitProcessed(kWaitBound), 0);
  EXPECT_FALSE(asset.isPending());
  EXPECT_EQ(asset.getEntriesProcessed(), 2000u);
  EXPECT_EQ(GameValueFloat::read(valueOf("w.1999")), 0.25f);
  EXPECT_TRUE(log.contains("2000 entries into layer \"MAIN\"")) << log.text();
  // A finished wait does not yet mean that the worker has let go of the asset. The asset is a
  // local, so leaving the test sooner would destroy it under the worker.
  while (asset.busy.load()) {
  }  // the worker clears busy just after the job returns
}

// Run N refuses allocation N and repeats the whole load, so every allocation on the way fails
// once. The loop ends with the first run that needs fewer allocations than failAt, where nothing
// was refused.
TEST(GameValueDataFileMemory, EveryAllocationFailureDropsOnlyThatValue) {
  GameValueDataWriter writer(GameValueDatabase::kMain);
  const char* texts[] = {"1", "2.5", "text", "true", "", "1,2,3", "0.5,1", "0,1,2,3", "0,0,1,1", "-1", "0x10"};
  for (uint8_t code = 0; code <= GameValueCode::kLastKnown; ++code) {
    // There are 11 texts, so higher codes start over: code 11 takes text 0, "1". A text need not
    // suit its code, since only the allocations matter here.
    writer.add(("k." + std::to_string(code)).c_str(), code, texts[code % std::size(texts)]);
  }
  const std::vector<uint8_t> good = writer.write();
  for (int64_t failAt = 0;; ++failAt) {
    // Counting starts before the database is built, so refusals also hit the database's own
    // construction.
    KtFailingPool pool(KtMemorySystem::getDefault(), failAt);
    {
      // The inner scope destroys the asset and the database before the live blocks are counted;
      // otherwise their memory would look like a leak.
      GameValueDatabase db(&pool, nullptr);
      std::vector<uint8_t> bytes = good;
      GameValueDataAsset asset(bytes.data(), static_cast<uint32_t>(bytes.size()), &db, true);
      asset.submit(nullptr);
      EXPECT_EQ(asset.getEntriesProcessed(), asset.getEntryCount()) << "the file goes on past a refusal";
      EXPECT_FALSE(asset.isPending());
    }
    EXPECT_EQ(pool.liveBlocks(), 0u) << "refused allocation " << failAt;
    if (!pool.injected()) break;
    // Stops the endless loop should the pool keep reporting a refusal.
    ASSERT_LT(failAt, 1000);
  }
}

TEST_F(GameValueDataFile, SampleDataFileLoads) {
  // Opened in binary mode, because any newline translation would change the bytes that the digest
  // covers.
  std::ifstream in(std::string(KOVA_SOURCE_DIR) + "/data/gamevalues/main.gvdb", std::ios::binary);
  ASSERT_TRUE(in);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Loaded with verification, so the stored file must carry a digest made with the program's own
  // keys.
  GameValueDataAsset asset(bytes.data(), static_cast<uint32_t>(bytes.size()), db.get(), true);
  ASSERT_TRUE(asset.isAccepted());
  EXPECT_EQ(asset.getLayerTag(), GameValueDatabase::kMain);
  asset.submit(nullptr);
  EXPECT_GT(asset.getEntriesProcessed(), 0u);
  EXPECT_TRUE(db->hasValue("powerups.tailwind.lifetime"));
  EXPECT_TRUE(db->hasValue("ai.dds.spread_curve"));
  // The drift tuning: without it no kart ever reaches the drift lock.
  for (const char* key : {"_kart.Common_0.drift.KD_minAccelerator", "_kart.Common_0.drift.KD_engageVelocity",
                          "_kart.Common_0.drift.KD_driftLockMinSlipToEnter", "_kart.Common_0.drift.KD_driftLockEnterTime",
                          "_kart.Interpolated_1.drift.KD_driftLockMinSlipToEnterOnStraight"})
    EXPECT_TRUE(db->hasValue(key)) << key;
}

} // namespace
