// The "Script" component over a script asset: its environment per instance name, the calls of
// initialise, update and destroy, the active list, "store" saved and restored, and the codes
// of a missing property or asset.
#include "script_fixture.h"

#include "base/app/kt_frame_time.h"
#include "base/io/kt_bit_reader.h"
#include "base/io/kt_bit_stream.h"
#include "base/io/kt_bit_writer.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/io/kt_memory_write_stream.h"
#include "base/value/kt_short_name.h"
#include "base/value/kt_value_list.h"
#include "base/value/kt_value_type.h"
#include "logic/script/kt_script_asset.h"
#include "logic/script/kt_script_component.h"
#include "logic/script/kt_script_system_module.h"
#include "storage/archive/kt_archive_reader.h"
#include "storage/archive/kt_archive_writer.h"
#include "world/kt_component_init_context.h"
#include "world/kt_game_object_definitions.h"

#include <memory>
#include <string>
#include <vector>

namespace {
// The property text "0x1234" that the tests pass to make() parses to this guid; "0" and "0x99" do
// not match it.
constexpr uint64_t kScriptGuid = 0x1234;
constexpr char kScriptType[16] = "Script";

// Answers kScriptGuid with the asset that make() set last and any other guid, zero included, with
// null. The tests can thus share one guid while each component still gets its own chunk.
class Resolver : public KtComponentAssetResolver {
public:
  Resolver() : KtComponentAssetResolver(nullptr) {}
  KtDSTAsset* findAsset(KtAssetGuid guid) override { return guid == KtAssetGuid::fromU64(kScriptGuid) ? asset : nullptr; }
  KtDSTAsset* asset = nullptr;
};

// Runs real script components on a script system whose memory comes from the pool heap. make()
// wraps a chunk in an asset, lets the component resolve it and returns the component; the test
// then drives its life and reads the results back from the Lua environment that bears the instance
// name. The test has to destroy what make() returns, since the fixture keeps no list of
// components.
class ScriptComponentTest : public ::testing::Test {
public:
  void SetUp() override {
    // The script system gets the same definitions in which make() later looks up the component
    // factory, so this has to succeed before the first make().
    ASSERT_EQ(scripts.initialiseWith(&pool.heap, nullptr, &definitions), 0);
    context = scripts.getScriptContext();
  }
  // A component named instance whose "scriptAsset" is property (null: no property).
  KtScriptComponent* make(const char* instance, const char* property, const std::string& chunk, KtErrorCode expected) {
    // The asset's buffer carries a pointer and a size, not the text itself. Each chunk therefore
    // lives in its own heap string, whose characters stay in place when the vector grows; a short
    // string stored directly in the vector could move.
    texts.push_back(std::make_unique<std::string>(chunk));
    assets.push_back(std::make_unique<KtScriptAsset>(
        KtDSTDataBuffer{texts.back()->data(), static_cast<uint32_t>(texts.back()->size())}));
    asset = assets.back().get();
    // The resolver knows one asset at a time, so it is set before initialise() below, the one call
    // here that is given the resolver. A later make() replaces it.
    resolver.asset = asset;
    auto* component = static_cast<KtScriptComponent*>(definitions.findComponentFactory(kScriptType)->createComponent());
    component->name = KtShortName("Script");
    KtComponentInitContext ctx(&pool.heap);
    EXPECT_EQ(ctx.setName(instance), 0);
    KtValueList overrides(&pool.heap);
    // A null property leaves the override list empty, which differs from the text "0": the first
    // gives kBadNumber, the second a component without a script and code 0.
    if (property != nullptr) {
      KtIValueContainer* set = nullptr;
      EXPECT_EQ(overrides.createContainer(1, 0, set), 0);
      // The text is converted by the uint64 type, so "0x1234" is read as hexadecimal and matches
      // the resolver's guid.
      EXPECT_EQ(set->addValueFromText(KtShortName("scriptAsset"), *KtValueType::findByName(KtShortName("uint64")), property), 0);
      // The container is filed under the component's own name, set above; the two have to stay
      // equal for the overrides to apply to this component.
      EXPECT_EQ(overrides.addContainer(KtShortName("Script"), set), 0);
    }
    ctx.spawnOverrides = &overrides;
    // EXPECT and not ASSERT: the function returns a value, and a component that failed to
    // initialise must still reach the caller to be destroyed.
    EXPECT_EQ(component->initialise(ctx, resolver), expected);
    // The overrides are declared after ctx and so are destroyed before it; clearing the pointer
    // keeps ctx from holding a dead address in between.
    ctx.spawnOverrides = nullptr;
    return component;
  }
  // getPathValue leaves a value on the stack even when it fails, a nil in that case, so one pop
  // balances both outcomes. A missing key gives a failed expectation and the number 0.
  double number(const char* environment, const char* key) {
    EXPECT_EQ(context->getPathValue(environment, key), 0) << key;
    const double value = lua_tonumber(context->getState(), -1);
    lua_pop(context->getState(), 1);
    return value;
  }

  // Declared first and so destroyed last, after the definitions and the script system that take
  // their memory from it.
  ScriptHeap pool;
  KtGameObjectDefinitions definitions{&pool.heap};
  KtScriptSystemModule scripts;
  KtScriptContext* context = nullptr;
  Resolver resolver;
  // Declared before the assets, so the assets go first and their buffers never outlast the text
  // they point to.
  std::vector<std::unique_ptr<std::string>> texts;
  std::vector<std::unique_ptr<KtScriptAsset>> assets;
  KtScriptAsset* asset = nullptr;
};

TEST_F(ScriptComponentTest, TheScriptRunsInItsInstanceEnvironmentThroughItsLife) {
  KtScriptComponent* component =
      make("kart_1", "0x1234",
           "calls = 0 function initialise(c) name = c:getInstanceName() end "
           "function update(dt) calls = calls + 1 last = dt end function destroy(c) destroyed = true end",
           0);
  // The component holds one reference to its asset from initialise() until destroy(), where the
  // count returns to 0.
  EXPECT_EQ(asset->getRefCount(), 1);
  ASSERT_EQ(component->activate(), 0);
  ASSERT_EQ(context->getPathValue("kart_1", "name"), 0);
  EXPECT_STREQ(lua_tostring(context->getState(), -1), "kart_1");
  lua_pop(context->getState(), 1);
  EXPECT_EQ(scripts.getActiveCount(), 1u);
  KtFrameTime time;
  time.realDelta = 0.25;
  // Two steps of 0.25 s take calls from 0 to 2, while last stays 0.25: update() receives the delta
  // of one step, not the sum of 0.5.
  ASSERT_EQ(scripts.updateStep(time), 0);
  ASSERT_EQ(scripts.updateStep(time), 0);
  EXPECT_EQ(number("kart_1", "calls"), 2);
  EXPECT_EQ(number("kart_1", "last"), 0.25);
  ASSERT_EQ(component->deactivate(), 0);
  EXPECT_EQ(scripts.getActiveCount(), 0u);
  EXPECT_EQ(scripts.setComponentActive(component, 0), KtErr::kNotFound) << "not active any more";
  ASSERT_EQ(component->destroy(definitions), 0);
  EXPECT_EQ(asset->getRefCount(), 0);
  // kMissingObject says that the table "kart_1" itself is gone; a key missing from a table that
  // still exists would give kNotFound.
  EXPECT_EQ(context->getPathValue("kart_1", "calls"), KtErr::kMissingObject) << "the environment is gone";
  lua_pop(context->getState(), 1);
}

TEST_F(ScriptComponentTest, AScriptWithoutUpdateAndAFailingOneDoNotStopTheCaller) {
  KtScriptComponent* quiet = make("quiet", "0x1234", "x = 1", 0);
  KtScriptComponent* failing = make("failing", "0x1234", "function update() error('bad update') end", 0);
  ASSERT_EQ(quiet->activate(), 0);
  ASSERT_EQ(failing->activate(), 0);
  // Capturing starts after both activations, so the logged error can only come from updateStep().
  KtCaptureLog log;
  KtFrameTime time;
  time.realDelta = 0.016;
  EXPECT_EQ(scripts.updateStep(time), 0);
  EXPECT_TRUE(log.contains("bad update")) << log.text();
  ASSERT_EQ(quiet->deactivate(), 0);
  ASSERT_EQ(failing->deactivate(), 0);
  ASSERT_EQ(quiet->destroy(definitions), 0);
  ASSERT_EQ(failing->destroy(definitions), 0);
}

TEST_F(ScriptComponentTest, MissingPropertiesAndAssetsAnswerTheirCodes) {
  KtCaptureLog log;
  KtScriptComponent* none = make("none", nullptr, "", KtErr::kBadNumber);
  // Even with the property missing, initialise() has already created the environment with its
  // "component" entry.
  ASSERT_EQ(context->getPathValue("none", "component"), 0) << "an empty environment all the same";
  lua_pop(context->getState(), 1);
  // The resolver finds no asset for guid 0 or for 0x99, yet the codes differ: zero means that no
  // script is wanted, while any other guid has to resolve.
  KtScriptComponent* zero = make("zero", "0", "", 0);
  KtScriptComponent* missing = make("missing", "0x99", "", KtErr::kNotFound);
  for (KtScriptComponent* component : {none, zero}) ASSERT_EQ(component->destroy(definitions), 0);
  ASSERT_EQ(definitions.findComponentFactory(kScriptType)->destroyComponent(missing), 0);
}

TEST_F(ScriptComponentTest, StoreSavesStringsNumbersAndBooleansAndSkipsTheRest) {
  KtScriptComponent* saver =
      make("saver", "0x1234", "store = { laps = 3, name = 'desert', boost = true, nested = {}, fn = print }", 0);
  std::vector<uint8_t> bytes(2048);
  KtMemoryWriteStream out(bytes.data(), static_cast<uint32_t>(bytes.size()));
  KtArchiveWriter writer(&out);
  KtCaptureLog log;
  // Entries that cannot be saved are logged and skipped, and the call still answers 0.
  ASSERT_EQ(saver->store(writer), 0);
  EXPECT_TRUE(log.contains("holds a table, skipped")) << log.text();
  EXPECT_TRUE(log.contains("holds a function, skipped")) << log.text();
  // The empty chunk defines no store, so whatever loader.store holds later has come from
  // restore().
  KtScriptComponent* loader = make("loader", "0x1234", "", 0);
  KtMemoryReadStream in(bytes.data(), static_cast<uint32_t>(bytes.size()));
  KtArchiveReader reader(&in);
  ASSERT_EQ(loader->restore(reader), 0);
  ASSERT_EQ(context->runChunk("ok = __ok", 9, "x"), 0);
  // Environments are globals named after their instance, so a plain chunk can look into
  // loader.store. The nil test on nested shows that the skipped table left no entry behind.
  const std::string check = "ok = loader.store.laps == 3 and loader.store.name == 'desert' and loader.store.boost == "
                            "true and loader.store.nested == nil";
  ASSERT_EQ(context->runChunk(check.data(), check.size(), "check"), 0);
  lua_getglobal(context->getState(), "ok");
  EXPECT_TRUE(lua_toboolean(context->getState(), -1));
  lua_pop(context->getState(), 1);
  const uint8_t junk[] = {1, 2, 3};
  KtMemoryReadStream bad(junk, sizeof(junk));
  KtArchiveReader badReader(&bad);
  EXPECT_NE(loader->restore(badReader), 0);
  ASSERT_EQ(saver->destroy(definitions), 0);
  ASSERT_EQ(loader->destroy(definitions), 0);
}

TEST_F(ScriptComponentTest, TheNetworkStateCarriesTheStoreAndAnEmptyStoreAsOneZeroBit) {
  KtScriptComponent* sender = make("sender", "0x1234", "store = { laps = 2, name = 'x' }", 0);
  KtScriptComponent* empty = make("empty", "0x1234", "store = {}", 0);
  KtScriptComponent* receiver = make("receiver", "0x1234", "", 0);
  struct Case {
    KtScriptComponent* from;
    const char* check;
  };
  // Order matters: the first case fills the receiver's store with laps and name, so the second can
  // pass only if an empty state replaces the old store instead of leaving it or merging into it.
  const Case cases[] = {{sender, "ok = receiver.store.laps == 2 and receiver.store.name == 'x'"},
                        {empty, "ok = next(receiver.store) == nil"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from->getEnvironmentName());
    std::vector<uint8_t> buffer(2048);
    KtBitStream out;
    KtBitWriter::init(out, buffer.data(), static_cast<uint32_t>(buffer.size()), true);
    ASSERT_EQ(c.from->writeNetState(out), 0);
    KtBitStream in;
    KtBitReader::init(in, buffer.data(), out.writePosition);
    ASSERT_EQ(receiver->readNetState(in), 0);
    ASSERT_EQ(context->runChunk(c.check, std::strlen(c.check), "check"), 0);
    lua_getglobal(context->getState(), "ok");
    EXPECT_TRUE(lua_toboolean(context->getState(), -1));
    lua_pop(context->getState(), 1);
  }
  // A stream cut short, and a byte count past what a store may hold.
  std::vector<uint8_t> buffer(2048);
  KtBitStream out;
  KtBitWriter::init(out, buffer.data(), static_cast<uint32_t>(buffer.size()), true);
  ASSERT_EQ(sender->writeNetState(out), 0);
  KtBitStream cut;
  // The buffer still holds the whole state; only the reader's limit is 9 short of the written
  // position, so the error comes from the limit check.
  KtBitReader::init(cut, buffer.data(), out.writePosition - 9);
  KtCaptureLog log;
  EXPECT_EQ(receiver->readNetState(cut), KtErr::kIoError);
  KtBitStream large;
  KtBitWriter::init(large, buffer.data(), static_cast<uint32_t>(buffer.size()), true);
  const uint8_t one = 1;
  // A state built by hand: a set bit where an empty store has a zero, then a byte count of 5000
  // with no bytes after it. Running out of data would also give kIoError, so the log text below is
  // what shows that the count itself was refused.
  ASSERT_TRUE(KtBitWriter::writeTag(large, KtBitStream::kTagBool) && KtBitWriter::writeBits(large, &one, 1) &&
              KtBitWriter::writeTag(large, KtBitStream::kTagBytes) && KtBitWriter::writeVarUInt(large, 5000));
  KtBitStream tooMany;
  KtBitReader::init(tooMany, buffer.data(), large.writePosition);
  EXPECT_EQ(receiver->readNetState(tooMany), KtErr::kIoError);
  EXPECT_TRUE(log.contains("holds 5000 bytes")) << log.text();
  for (KtScriptComponent* component : {sender, empty, receiver}) ASSERT_EQ(component->destroy(definitions), 0);
}

} // namespace
