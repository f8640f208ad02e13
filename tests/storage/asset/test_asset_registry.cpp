// Asset base, asset-type registry and asset manager: registration rules, lookups, publishing
// and the readable asset names.
#include "kt_test_asset_factory.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/text/kt_hash.h"
#include "base/xml/kt_xml_reader.h"
#include "storage/asset/kt_dst_asset_manager.h"
#include "storage/asset/kt_dst_asset_type_registry.h"
#include "storage/storage_test_support.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <string>

namespace {
using storage_test::heap;
// Exercises the registry and the manager directly, on one thread and without a bundle loader. The
// registry maps a type code to a factory and passes create, unplug and destroy calls on to it,
// which KtTestAssetFactory records. The manager maps a guid to an asset it neither owns nor
// references, so several tests publish assets that live on the stack. Refusals are checked by
// return code and, where the two differ, by the code left in a KtErrorScope.
constexpr KtAssetTypeCode kXml = ktFourCC("KXML");
constexpr KtAssetTypeCode kLua = ktFourCC("LUA~");
} // namespace

TEST(AssetTypeCode, SpellsItsCharactersInMemoryOrder) {
  const KtAssetTypeCode code = ktFourCC("KXML");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&code), 4), "KXML");
  // The first character sits in the lowest byte: K, X, M, L are 4B, 58, 4D, 4C, which read as a
  // little-endian number give 0x4C4D584B.
  EXPECT_EQ(code, 0x4C4D584Bu);
}

TEST(AssetBase, CountsReferencesAndPendingAtomicallyWithoutDestroying) {
  char bytes[8] = {};
  KtDSTDataBufferAsset asset(KtDSTDataBuffer{bytes, 8});
  EXPECT_EQ(asset.getRefCount(), 0);
  EXPECT_EQ(asset.addRef(), 1);
  EXPECT_EQ(asset.addRef(), 2);
  EXPECT_EQ(asset.release(), 1);
  EXPECT_EQ(asset.isPending(), 0);
  EXPECT_EQ(asset.setPending(1), 0u);
  EXPECT_EQ(asset.isPending(), 1);
  EXPECT_EQ(asset.getBuffer()->data, bytes);
  EXPECT_EQ(asset.getBuffer()->size, 8u);
  EXPECT_TRUE(KtObjectTypeInfo::isA(asset.getType(), &KtDSTAsset::s_typeInfo));
  EXPECT_STREQ(asset.getType()->shortName, "DSTDataBufAsset");
}

TEST(AssetTypeRegistry, ASecondFactoryForATakenCodeIsRefusedAndTheFirstStays) {
  KtDSTAssetTypeRegistry registry(&heap());
  KtTestAssetFactory first(&heap()), second(&heap());
  EXPECT_EQ(registry.registerAssetType(&first, kXml), 0);
  EXPECT_EQ(registry.registerAssetType(&second, kXml), KtErr::kAlreadyStarted);
  EXPECT_EQ(registry.findFactory(kXml), &first);
  // A null factory is refused before an entry is made, so the lookup that follows still finds
  // nothing for this code.
  EXPECT_EQ(registry.registerAssetType(nullptr, kLua), KtErr::kInvalid);
  EXPECT_EQ(registry.findFactory(kLua), nullptr);
}

TEST(AssetTypeRegistry, UnregisteringUnknownFactoriesAndCodesAnswersTheirCodes) {
  KtDSTAssetTypeRegistry registry(&heap());
  KtTestAssetFactory factory(&heap()), stranger(&heap());
  ASSERT_EQ(registry.registerAssetType(&factory, kXml), 0);
  ASSERT_EQ(registry.registerAssetType(&factory, kLua), 0);
  EXPECT_EQ(registry.unregisterAssetType(&stranger), KtErr::kNoSuchEntry);
  EXPECT_EQ(registry.unregisterAssetType(nullptr), KtErr::kMissingObject);
  // Neither refused call above touched the two entries.
  EXPECT_EQ(registry.getCount(), 2u);
  {
    // The returned code and the one recorded in the scope differ here: kNotFound against
    // kNoSuchEntry. Callers that test one must not expect the other.
    KtErrorScope scope;
    EXPECT_EQ(registry.unregisterTypeCode(ktFourCC("NONE")), KtErr::kNotFound);
    EXPECT_EQ(scope.code, KtErr::kNoSuchEntry);
  }
  // one call per code for a factory under two codes
  EXPECT_EQ(registry.unregisterAssetType(&factory), 0);
  EXPECT_EQ(registry.getCount(), 1u);
  EXPECT_EQ(registry.unregisterAssetType(&factory), 0);
  EXPECT_EQ(registry.getCount(), 0u);
}

TEST(AssetTypeRegistry, CreatesUnplugsAndDestroysThroughTheCodesFactory) {
  KtDSTAssetTypeRegistry registry(&heap());
  KtTestAssetFactory factory(&heap());
  ASSERT_EQ(registry.registerAssetType(&factory, kXml), 0);
  const KtAssetGuid guid{1, 2};
  KtDSTDataBuffer data{nullptr, 0}, info{nullptr, 4};
  uint32_t slot[2] = {0, 1};
  // No factory holds kLua, so this call reaches none, and created ends up with a single guid
  // below.
  EXPECT_EQ(registry.createAsset(kLua, &guid, &data, &info, slot), nullptr);  // no factory: null
  KtDSTAsset* asset = registry.createAsset(kXml, &guid, &data, &info, slot);
  ASSERT_NE(asset, nullptr);
  // Unplug comes before destroy, because destroyAsset frees the object and the pointer is dead
  // afterwards.
  registry.unplugAsset(kXml, &guid, asset);
  registry.destroyAsset(kXml, &guid, asset);
  EXPECT_EQ(factory.created, std::vector<uint64_t>{guid.toU64()});
  EXPECT_EQ(factory.unplugged, std::vector<uint64_t>{guid.toU64()});
  EXPECT_EQ(factory.destroyed, std::vector<uint64_t>{guid.toU64()});
}

TEST(AssetTypeRegistry, AFullPoolRefusesRegistrationWithNoMemory) {
  KtFailingPool pool(heap());
  KtTestAssetFactory factory(&heap());
  const int64_t runs = ktRunWithEachAllocationFailing(
      pool,
      [&](KtIAllocPool& p) {
        // The registry is built inside the callback from the pool under test, so each run starts
        // with no entries. The factory stays on the ordinary heap, outside the failures.
        KtDSTAssetTypeRegistry registry(&p);
        return registry.registerAssetType(&factory, kXml);
      },
      [] { return ::testing::AssertionSuccess(); });
  EXPECT_GT(runs, 0);
}

TEST(AssetManager, FindsPublishedAssetsAndAnswersMissesWithNotFound) {
  KtDSTAssetManager manager(&heap(), 16);
  KtDSTDataBufferAsset a(KtDSTDataBuffer{}), b(KtDSTDataBuffer{});
  const KtAssetGuid guid{7, 9};
  EXPECT_EQ(manager.addAsset(&guid, kXml, &a, nullptr), 0);
  // A guid that is already published is refused even for a different asset, and the first one
  // stays findable.
  EXPECT_EQ(manager.addAsset(&guid, kXml, &b, nullptr), KtErr::kMissingObject);
  EXPECT_EQ(manager.findAsset(&guid), &a);
  EXPECT_EQ(a.getRefCount(), 0);  // publishing takes no reference
  // The same two numbers swapped, so a lookup that mixed up the halves of the guid would wrongly
  // hit.
  const KtAssetGuid other{9, 7};
  {
    KtErrorScope scope;
    // A miss here leaves the scope's code at 0, while findAsset reports its miss. This check must
    // come first, before findAsset sets the code.
    EXPECT_EQ(manager.containsAsset(&other), 0);
    EXPECT_EQ(scope.code, 0);
    EXPECT_EQ(manager.findAsset(&other), nullptr);
    EXPECT_EQ(scope.code, KtErr::kNotFound);
  }
  KtDSTAssetManager::Entry out;
  // Removal answers 1 and hands the whole entry back through out, which is how the caller learns
  // the asset and its type.
  EXPECT_EQ(manager.removeAsset(&guid, out), 1);
  EXPECT_EQ(out.asset, &a);
  EXPECT_EQ(out.type, kXml);
  EXPECT_EQ(manager.containsAsset(&guid), 0);
}

TEST(AssetManager, AnEntryWithoutAnAssetIsNotRemoved) {
  KtDSTAssetManager manager(&heap(), 4);
  const KtAssetGuid guid{1, 1};
  // An entry may be published with a null asset. It then counts as contained, but removeAsset
  // answers 0 and leaves it in place.
  ASSERT_EQ(manager.addAsset(&guid, kXml, nullptr, nullptr), 0);
  KtDSTAssetManager::Entry out;
  EXPECT_EQ(manager.removeAsset(&guid, out), 0);
  EXPECT_EQ(manager.containsAsset(&guid), 1);
}

namespace {
// The stream and the reader end with this call and the text soon after, so names looked up later
// must not depend on them.
KtErrorCode loadNames(KtDSTAssetManager& manager, const std::string& text) {
  KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
  KtXmlReader reader(&stream, &heap(), 768);
  return manager.loadDebugNames(reader);
}
} // namespace

TEST(AssetManager, ReadsAssetNamesWithDecimalAndHexIdentifiersAfterTheBuiltInNames) {
  KtDSTAssetManager manager(&heap(), 4);
  // The low 32 bits come first in the guid: 0x0000000200000001 becomes {1, 2} and decimal 12
  // becomes {12, 0}. Element names match in either case, and the unknown attribute is ignored.
  ASSERT_EQ(loadNames(manager, "<AssetNames><asset guid=\"0x0000000200000001\" name=\"car\"/>"
                               "<Asset guid=\"12\" name=\"wheel\" extra=\"x\"/></AssetNames>"),
            0);
  EXPECT_STREQ(manager.findDebugName(KtAssetGuid{1, 2}), "car");
  EXPECT_STREQ(manager.findDebugName(KtAssetGuid{12, 0}), "wheel");
  // Built-in names are found under the md5Id64 of their own text.
  EXPECT_STREQ(manager.findDebugName(KtAssetGuid::fromU64(KtHash::md5Id64("vfx_ib4"))), "vfx_ib4");
  EXPECT_STREQ(manager.findDebugName(KtAssetGuid::fromU64(KtHash::md5Id64("pixel_shader"))), "pixel_shader");
  // Names load once per manager; even an empty table is refused the second time.
  EXPECT_EQ(loadNames(manager, "<assetnames/>"), KtErr::kAlreadyStarted);
}

TEST(AssetManager, AssetNameFaultsAnswerTheirCodesAndKeepWhatWasRead) {
  struct Case {
    const char* text;
    KtErrorCode code;
    // True where guid 1 was read before the fault: names already taken in are kept. The last two
    // rows tell bad digits (0xZZ, kMalformed) from no digits at all (0x, kBadNumber).
    bool keepsFirst;
  } cases[] = {
      {"<names/>", KtErr::kMalformed, false},
      {"<assetnames><asset guid=\"1\" name=\"a\"/><thing/></assetnames>", KtErr::kMalformed, true},
      {"<assetnames><asset guid=\"1\" name=\"a\"/><asset guid=\"0xZZ\" name=\"b\"/></assetnames>", KtErr::kMalformed,
       true},
      {"<assetnames><asset guid=\"1\" name=\"a\"/><asset guid=\"0x\" name=\"b\"/></assetnames>", KtErr::kBadNumber,
       true},
  };
  for (const Case& c : cases) {
    KtCaptureLog log;
    // A new manager for each row, so that a name kept from an earlier row can't satisfy the
    // keepsFirst check.
    KtDSTAssetManager manager(&heap(), 4);
    EXPECT_EQ(loadNames(manager, c.text), c.code) << c.text;
    EXPECT_EQ(manager.findDebugName(KtAssetGuid{1, 0}) != nullptr, c.keepsFirst) << c.text;
  }
}
