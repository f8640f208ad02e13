// Memory maps: nesting, settings inheritance, overrides, kinds, failures and the sample maps.
#include "base/core/memory/kt_memory_map.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_memory_bucket.h"
#include "base/core/memory/kt_memory_slot.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_system_alloc.h"
#include "base/core/kt_log.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_reader.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/mman.h>

namespace {
struct MapFixture : ::testing::Test {
  KtMemoryMapManager manager;
  void SetUp() override { ASSERT_EQ(manager.init(nullptr, 0), 0); }

  KtErrorCode load(const std::string& text, uint32_t slot = 0) {
    KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
    KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
    return manager.loadMap(reader, 0x1234, slot);
  }
  KtIAllocPool* pool(const char* name, const char* map = "APPLICATION") { return manager.findPool(map, name); }
};

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
} // namespace

TEST_F(MapFixture, NestedPoolsTakeTheirMemoryFromTheParent) {
  ASSERT_EQ(load("<memorymap name='APPLICATION' align='64'><HEAP name='A' size='1M'>"
                 "<ALLOC_ONLY name='B' size='64K'/></HEAP></memorymap>"), 0);
  KtIAllocPool* a = pool("A");
  KtIAllocPool* b = pool("B");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->getCapacity(), 1048576u);
  EXPECT_EQ(b->getCapacity(), 65536u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a->getBaseAddress()) % 64, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b->getBaseAddress()) % 64, 0u);
  EXPECT_TRUE(a->contains(b->getBaseAddress()));
  EXPECT_EQ(pool("B", "RENDER"), nullptr) << "RENDER not loaded";
  EXPECT_EQ(pool("b"), nullptr) << "names are case-sensitive";
}

TEST_F(MapFixture, KindsTagsAndSettings) {
  ASSERT_EQ(load("<memorymap name='APPLICATION' trashOnAlloc='true' track='1'>"
                 "<heap name='H' size='64K' shared='1' trashOnAlloc='yes'/>"
                 "<SLOT name='S' size='1024' slotSize='60'/>"
                 "<CYCLIC name='C' size='8K' assertOnFail='1'><REDIRECT name='R' size='1K'/></CYCLIC>"
                 "<PHYSICAL name='P' size='2M'/><SYSTEM name='Y' boundsChecking='true'/>"
                 "<BUCKET name='K' default='H' binCount='2'><bin pool='S' min='1' max='60'/><bin pool='C' min='61' max='512'/></BUCKET>"
                 "<unknown name='U' size='1K'><HEAP name='Inside' size='1K'/></unknown>"
                 "</memorymap>"), 0);
  KtIAllocPool* h = pool("H");
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(h->isThreadSafe());
  EXPECT_EQ(h->getFlags() & KtPoolFlags::trashOnAlloc, KtPoolFlags::trashOnAlloc) << "inherited, 'yes' ignored";
  EXPECT_EQ(h->getUserData(), 0x1234u);
  auto* s = static_cast<KtMemorySlot*>(pool("S"));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->getSlotCount(), 15u);
  EXPECT_EQ(s->getSlotSize(), 60u);
  EXPECT_EQ(s->getFlags() & KtPoolFlags::trashOnAlloc, 0u) << "slot pools take only assertOnFail";
  EXPECT_EQ(pool("C")->getFlags() & KtPoolFlags::assertOnFail, KtPoolFlags::assertOnFail);
  EXPECT_EQ(pool("R")->getCapacity(), 1024u);
  EXPECT_EQ(pool("P")->getCapacity(), 2097152u);
  EXPECT_EQ(pool("Y")->getFlags() & KtPoolFlags::boundsChecking, KtPoolFlags::boundsChecking);
  auto* k = static_cast<KtMemoryBucket*>(pool("K"));
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->getDefaultPool(), h);
  EXPECT_EQ(k->getBin(0).pool, s);
  EXPECT_EQ(k->getBin(1).max, 512u);
  EXPECT_EQ(pool("U"), nullptr);
  EXPECT_EQ(pool("Inside"), nullptr);
  void* block = k->allocateAligned(40, 4);
  EXPECT_TRUE(s->contains(block));
  EXPECT_EQ(k->deallocate(block), 0);
}

TEST_F(MapFixture, DuplicateNamesFindTheFirst) {
  ASSERT_EQ(load("<memorymap name='APPLICATION'><HEAP name='D' size='4K'/><HEAP name='D' size='8K'/></memorymap>"), 0);
  EXPECT_EQ(pool("D")->getCapacity(), 4096u);
  EXPECT_EQ(manager.getMap(0)->getPoolCount(), 2u);
}

TEST_F(MapFixture, Overrides) {
  struct Case {
    const char* body;
    uint32_t size;
  } cases[] = {
      {"override='1'><override platform='android' size='2K'/><override platform='IOS' config='Master' size='8K'/>", 8192},
      {"override='1'><override config='debug' size='2K'/>", 4096},
      {"override='1'><override size='2K'/><override platform='ios' size='8K'/>", 4096},
      {"override='0'><override platform='ios' size='8K'/>", 4096},
      {"override='1'><override platform='ios' size='8K' name='renamed'/><HEAP name='N' size='1K'/>", 8192},
  };
  uint32_t slot = 0;
  for (const Case& c : cases) {
    KtMemoryMapManager local;
    ASSERT_EQ(local.init(nullptr, 0), 0);
    std::string text = std::string("<memorymap name='APPLICATION'><HEAP name='O' size='4K' ") + c.body + "</HEAP></memorymap>";
    KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
    KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
    ASSERT_EQ(local.loadMap(reader, 0, slot), 0) << c.body;
    ASSERT_NE(local.findPool("APPLICATION", "O"), nullptr) << c.body;
    EXPECT_EQ(local.findPool("APPLICATION", "O")->getCapacity(), c.size) << c.body;
  }
}

TEST_F(MapFixture, RootFaultsAnswer22AndLeaveAnEmptyMap) {
  KtCaptureLog log;
  const char* cases[] = {"<memorymap><HEAP name='A' size='1K'/></memorymap>", "<other name='APPLICATION'/>", "", "<memorymap name='X'>"};
  for (uint32_t i = 0; i < 3; ++i) {
    KtMemoryMapManager local;
    ASSERT_EQ(local.init(nullptr, 0), 0);
    KtMemoryReadStream stream(cases[i], static_cast<uint32_t>(strlen(cases[i])));
    KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
    EXPECT_EQ(local.loadMap(reader, 0, 0), KtErr::kInvalid) << cases[i];
    EXPECT_EQ(local.findPool("", "A"), nullptr);
  }
  EXPECT_EQ(load(cases[3]), KtErr::kInvalid);
}

TEST_F(MapFixture, RefusedValuesAreOneLineEachNamingFileElementAttributeAndValue) {
  struct Case {
    const char* xml;
    KtErrorCode code;  // 0: a warning, the map loads
    const char* logged;
  } cases[] = {
      {"<HEAP name='A' size='1099511627776'/>", KtErr::kBadNumber,
       "update.xml line 1): <HEAP size=\"1099511627776\"> refused: larger than a pool can be"},
      {"<HEAP name='A' size='1024G'/>", KtErr::kBadNumber, "<HEAP size=\"1024G\"> refused: larger than a pool can be"},
      {"<HEAP name='A' size='-1'/>", KtErr::kBadNumber, "<HEAP size=\"-1\"> refused: not a size"},
      {"<SLOT name='S' size='1K' slotSize='9G'/>", KtErr::kBadNumber, "<SLOT slotSize=\"9G\"> refused"},
      {"<HEAP name='A' size='1K' align='-16'/>", 0, "<HEAP align=\"-16\"> refused: not a whole number"},
      {"<HEAP name='A' size='1K' align='16b'/>", 0, "<HEAP align=\"16b\"> refused: not a whole number"},
      {"<HEAP name='A' size='1K' shared='maybe'/>", 0, "<HEAP shared=\"maybe\"> refused"},
      {"<HEAP name='A' size='1K'/><HEAP name='A' size='1K'/>", 0,
       "<HEAP name=\"A\"> refused: the name is taken by an earlier pool"},
  };
  for (const Case& c : cases) {
    KtCaptureLog log;
    KtMemoryMapManager local;
    ASSERT_EQ(local.init(nullptr, 0), 0);
    std::string text = std::string("<memorymap name='APPLICATION'>") + c.xml + "</memorymap>";
    KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
    KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
    const uint32_t warnings = KtLog::warningCount();
    EXPECT_EQ(local.loadMap(reader, 0, 0, "system/memory_map_update.xml"), c.code) << c.xml;
    EXPECT_TRUE(log.contains(c.logged)) << c.xml << "\n" << log.text();
    EXPECT_FALSE(log.contains("required attribute missing")) << log.text();
    EXPECT_EQ(KtLog::warningCount() - warnings, c.code == 0 ? 1u : 0u) << c.xml;
  }
}

TEST_F(MapFixture, PoolFaultsFailTheLoadAndBuildNothingUndefined) {
  struct Case {
    const char* xml;
    KtErrorCode code;
    const char* built;    // a pool that must exist
    const char* missing;  // a pool that must not
  } cases[] = {
      {"<HEAP name='A'/><HEAP name='B' size='1K'/>", KtErr::kBadNumber, nullptr, "A"},
      {"<HEAP size='1K'/><HEAP name='B' size='1K'/>", KtErr::kBadNumber, nullptr, "B"},
      {"<SLOT name='S' size='1K'/>", KtErr::kBadNumber, nullptr, "S"},
      {"<BUCKET name='K' binCount='1'/>", KtErr::kBadNumber, nullptr, "K"},
      {"<BUCKET name='K' default='none' binCount='1'/>", KtErr::kFailed, nullptr, "K"},
      {"<HEAP name='A' size='1K'><HEAP name='Big' size='4K'/><HEAP name='After' size='64'/></HEAP><HEAP name='Next' size='1K'/>",
       KtErr::kFailed, "Next", "After"},
      {"<REDIRECT name='R' size='1K'/>", KtErr::kFailed, nullptr, "R"},
      {"<HEAP name='A' size='1K' align='3'/>", KtErr::kFailed, nullptr, "A"},
      {"<SLOT name='S' size='3' slotSize='8'/>", KtErr::kFailed, nullptr, "S"},
  };
  for (const Case& c : cases) {
    KtCaptureLog log;
    KtMemoryMapManager local;
    ASSERT_EQ(local.init(nullptr, 0), 0);
    std::string text = std::string("<memorymap name='APPLICATION'>") + c.xml + "</memorymap>";
    KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
    KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
    KtErrorScope scope;
    EXPECT_EQ(local.loadMap(reader, 0, 0), c.code) << c.xml;
    EXPECT_EQ(scope.code, c.code) << c.xml;
    EXPECT_FALSE(log.text().empty()) << c.xml;
    if (c.built) {
      EXPECT_NE(local.findPool("APPLICATION", c.built), nullptr) << c.xml;
    }
    EXPECT_EQ(local.findPool("APPLICATION", c.missing), nullptr) << c.xml;
  }
}

TEST_F(MapFixture, CallbackSeesEveryPoolInOrderAndSlotsLoadOnce) {
  struct Seen {
    std::string names;
    void add(KtIAllocPool* pool, const char* map) { names += std::string(map) + ":" + pool->getName() + " "; }
  } seen;
  manager.setCallbacks(KtMemoryMapManager::PoolCreated::fromMember(&seen, &Seen::add), {});
  ASSERT_EQ(load("<memorymap name='RENDER'><HEAP name='A' size='2K'><HEAP name='B' size='1K'/></HEAP></memorymap>", 2), 0);
  EXPECT_EQ(seen.names, "RENDER:A RENDER:B ");
  EXPECT_EQ(load("<memorymap name='RENDER'/>", 2), KtErr::kAlreadyStarted);
  EXPECT_EQ(load("<memorymap name='RENDER'/>", 3), KtErr::kInvalid);
}

TEST(MemoryMaps, SampleMapsBuildEveryPoolTheStartUpNames) {
  KtMemoryMapManager manager;
  ASSERT_EQ(manager.init(nullptr, 0), 0);
  const std::pair<const char*, uint32_t> files[] = {
      {"memory_map_application.xml", 0}, {"memory_map_render.xml", 2}, {"memory_map_update.xml", 1}};
  for (const auto& [file, slot] : files) {
    const std::string text = readFile(std::string(KOVA_SOURCE_DIR) + "/data/system/" + file);
    ASSERT_FALSE(text.empty()) << file;
    KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
    KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
    ASSERT_EQ(manager.loadMap(reader, 0, slot), 0) << file;
  }
  const std::pair<const char*, const char*> pools[] = {
      {"APPLICATION", "VYR_APPLICATION"}, {"APPLICATION", "VYR_APPLICATION_MESSAGE_QUEUE"},
      {"APPLICATION", "VYR_APPLICATION_MESSAGE_HANDLERMAP"}, {"APPLICATION", "VYR_BROADCASTER_MESSAGES"},
      {"APPLICATION", "VYR_BROADCASTER_QUEUE"}, {"APPLICATION", "VYR_INTERTHREAD_DIRECTORY_GENERIC"},
      {"APPLICATION", "VYR_INTERTHREAD_DIRECTORY_STORAGE"}, {"APPLICATION", "VYR_STORAGE"},
      {"APPLICATION", "VYR_FILESTREAM_SCRATCH"}, {"APPLICATION", "VYR_DST_ASSET_TEMP_BUNDLE"},
      {"APPLICATION", "VYR_DST_ASSET_SYSTEM_BUNDLE"}, {"APPLICATION", "VYR_DST_ASSET_SYSTEM"}, {"APPLICATION", "IMAGE_DOWNLOADER"},
      {"UPDATE", "VYR_UPDATE_TASK"}, {"UPDATE", "VYR_UPDATE_MESSAGE_QUEUE"}, {"UPDATE", "VYR_UPDATE_MESSAGE_HANDLERMAP"},
      {"UPDATE", "AUDIO_GAME"}, {"RENDER", "VYR_RENDER_TASK"}, {"RENDER", "VYR_RENDER_MESSAGE_QUEUE"},
      {"RENDER", "VYR_RENDER_MESSAGE_HANDLERMAP"}};
  for (const auto& [map, name] : pools) {
    KtIAllocPool* pool = manager.findPool(map, name);
    ASSERT_NE(pool, nullptr) << map << " " << name;
    EXPECT_TRUE(pool->isThreadSafe()) << name;
  }
  EXPECT_EQ(manager.findPool("APPLICATION", "VYR_DST_ASSET_SYSTEM")->getCapacity(), 14u << 20) << "the master override";
}

// A top-level pool's reservation is whole pages of its own: loading a map commits none of it, a
// pool's first blocks go out from the start of its range, and destroying the maps unmaps it.
TEST(MemoryMaps, ReservationsAreCommittedOnlyWherePoolsWrite) {
  const size_t page = KtSystemAlloc::pageSize();
  auto resident = [page](const void* base, size_t bytes) {
    std::vector<unsigned char> bits(bytes / page);
    if (mincore(const_cast<void*>(base), bytes, bits.data()) != 0) return -1;
    int count = 0;
    for (unsigned char b : bits) count += b & 1;
    return count;
  };
  void* reserved = nullptr;
  {
    KtMemoryMapManager manager;
    ASSERT_EQ(manager.init(nullptr, 0), 0);
    const std::string text = "<memorymap name='APPLICATION'><HEAP name='A' size='256K'/>"
                             "<ALLOC_ONLY name='B' size='64K'/><HEAP name='C' size='64K'/></memorymap>";
    KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
    KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
    ASSERT_EQ(manager.loadMap(reader, 0, 0), 0);
    KtIAllocPool* a = manager.findPool("APPLICATION", "A");
    KtIAllocPool* b = manager.findPool("APPLICATION", "B");
    ASSERT_TRUE(a && b);
    reserved = a->getBaseAddress();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(reserved) % page, 0u);
    EXPECT_EQ(resident(reserved, 256 << 10), 0);
    EXPECT_EQ(resident(b->getBaseAddress(), 64 << 10), 0);

    auto* first = static_cast<uint8_t*>(a->allocateAligned(64, 16));
    auto* second = static_cast<uint8_t*>(a->allocateAligned(64, 16));
    ASSERT_TRUE(first && second);
    EXPECT_LT(first - static_cast<uint8_t*>(reserved), 64) << "the first block opens the range";
    EXPECT_GT(second, first);
    EXPECT_GE(resident(reserved, 256 << 10), 1);
    EXPECT_LE(resident(reserved, 256 << 10), 2) << "the free block's header at the far end at most";
    EXPECT_EQ(a->deallocate(first), 0);
    EXPECT_EQ(a->deallocate(second), 0);
  }
  EXPECT_EQ(resident(reserved, 256 << 10), -1) << "unmapped with its map";
}
