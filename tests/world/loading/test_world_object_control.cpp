// World-object control: instances assets posting their creations and destructions, the
// per-frame creation budget on a test clock, spawned objects, and the templates asset.
#include "kt_world_objects_fixture.h"

#include "base/app/kt_frame_time.h"
#include "base/config/kt_config_store.h"
#include "base/core/kt_clock.h"
#include "base/messaging/kt_message_target.h"
#include "base/messaging/kt_object_directory.h"
#include "world/loading/kt_game_object_instances_asset.h"
#include "world/loading/kt_game_object_templates_asset.h"
#include "world/kt_component_init_context.h"
#include "world/loading/kt_instance_messages.h"
#include "world/loading/kt_world_object_control_module.h"

#include <cstring>
#include <string>

namespace {
// Each reading is one step later than the last.
uint64_t g_now = 0;
// A step of 0 freezes the clock; 1000 moves it on by 1000 at each reading. g_now carries over from
// test to test, so only differences between readings mean anything.
uint64_t g_step = 0;
uint64_t testClock() { return g_now += g_step; }

// The count attribute is written as given and is not taken from the body, so a test can announce
// more instances than the text holds.
std::string instancesXml(bool autoSpawn, const std::string& body, uint32_t count) {
  return "<instances count=\"" + std::to_string(count) + "\" autoSpawn=\"" + (autoSpawn ? "true" : "false") + "\">" +
         body + "</instances>";
}

// The id is padded to 32 hex digits: 1 becomes 31 zeros and a 1. The extra text lands inside the
// opening tag, so it must be whole attributes such as network="true". snprintf cuts anything
// beyond 255 characters without a sign, so names and extras have to stay short.
std::string instance(const char* name, uint8_t id, const char* extra = "") {
  char text[256];
  std::snprintf(text, sizeof(text),
                "<instance name=\"%s\" template=\"Plain\" uniqueid=\"%032x\" %s><overrides/></instance>", name, id, extra);
  return text;
}

// Tests call start() themselves, because some need a configuration and one starts the module
// twice. Control then goes from the factory, which posts messages, to target->processMessages(),
// which carries them out, and to updateStep(), which lets go of unplugged assets that have nothing
// left to wait for.
class WorldObjectControl : public KtWorldObjectsTest {
protected:
  WorldObjectControl() {
    (void)KtObjectDirectory::init(&heap(), &heap());
    target = new KtMessageTarget(&heap(), &heap(), "WorldMessages");
    // s_clock is static, so the test clock applies to every control module in the process until
    // the destructor puts the real one back.
    KtWorldObjectControlModule::s_clock = &testClock;
    g_step = 0;
  }
  // The control module is shut down first, while its message target and the world-object module
  // still exist. One test has already shut it down by then and started it again, which needs this
  // second shutdown.
  ~WorldObjectControl() override {
    (void)control.shutdown();
    KtWorldObjectControlModule::s_clock = &KtClock::ticks;
    delete target;
  }
  // A failed ASSERT here leaves only start(), not the test that called it. Without a configuration
  // the budget is the default of 15 ms.
  void start(KtConfigStore* config = nullptr) {
    ASSERT_EQ(control.initialiseWith(&heap(), &module, config, nullptr, nullptr), 0);
  }
  // The text is copied into a member because the buffer only points at it, and it must outlive
  // this call. A second call replaces the text of the first, so tests finish with one asset before
  // they create another.
  KtGameObjectInstancesAsset* createAsset(const std::string& xml) {
    data = xml;
    KtDSTDataBuffer buffer{data.data(), static_cast<uint32_t>(data.size())};
    KtAssetGuid guid;
    return static_cast<KtGameObjectInstancesAsset*>(
        control.getInstancesFactory()->createAsset(&buffer, nullptr, &guid, nullptr));
  }
  // Counts what the world-object module holds, not what the control module has on record, so the
  // two can be compared when they drift apart.
  uint32_t live() {
    KtVector<KtWorldObjectHandle> handles(&heap());
    (void)handles.setCapacity(0, KtVector<KtWorldObjectHandle>::kUnbounded);
    // EXPECT rather than ASSERT, since ASSERT returns without a value and would not compile in a
    // function that returns one.
    EXPECT_EQ(module.listHandles(handles), 0);
    return handles.count();
  }

  KtMessageTarget* target = nullptr;
  KtWorldObjectControlModule control;
  std::string data;
};

TEST_F(WorldObjectControl, AnInstancesAssetWithoutWorkersIsReadAtOnceAndSpawnsThroughMessages) {
  start();
  KtGameObjectInstancesAsset* asset = createAsset(instancesXml(true, instance("a", 1) + instance("b", 2), 2));
  ASSERT_NE(asset, nullptr);
  // The list is already read when createAsset() returns; only the making of objects is put off.
  EXPECT_EQ(asset->isPending(), 0);
  EXPECT_EQ(asset->instances.getCount(), 2u);
  EXPECT_EQ(live(), 0u) << "nothing is made before the messages are handled";
  target->processMessages();
  EXPECT_EQ(live(), 2u);
  EXPECT_EQ(asset->spawned.count(), 2u);
  // Unplugged: the destructions queue behind nothing, the asset waits for them.
  control.getInstancesFactory()->unplugAsset(asset, nullptr);
  // Both destructions are still queued at this step, so the asset has to stay in the unplugged
  // list. Letting it go here would leave messages behind that refer to its definitions.
  ASSERT_EQ(control.updateStep(KtFrameTime{}), 0);
  EXPECT_EQ(control.getInstancesFactory()->getUnpluggedCount(), 1u);
  target->processMessages();
  EXPECT_EQ(live(), 0u);
  // Read after the destructions have run, so that the one reference lost below can only come from
  // updateStep().
  const int32_t held = asset->getRefCount();
  ASSERT_EQ(control.updateStep(KtFrameTime{}), 0);
  EXPECT_EQ(control.getInstancesFactory()->getUnpluggedCount(), 0u);
  EXPECT_EQ(asset->getRefCount(), held - 1) << "its own reference is gone: the storage system may destroy it";
  // destroyAsset() comes only after updateStep() has taken the asset off the unplugged list. The
  // other tests keep to the same order.
  control.getInstancesFactory()->destroyAsset(asset, nullptr);
}

// Unplugging does not withdraw a queued creation; the destruction is queued after it. A single
// dispatch runs both in that order and ends with no object, where the reverse order would leave
// one alive.
TEST_F(WorldObjectControl, AnAssetUnpluggedWithCreationsQueuedWaitsForThem) {
  start();
  KtGameObjectInstancesAsset* asset = createAsset(instancesXml(true, instance("a", 1), 1));
  control.getInstancesFactory()->unplugAsset(asset, nullptr);
  ASSERT_EQ(control.updateStep(KtFrameTime{}), 0);
  EXPECT_EQ(control.getInstancesFactory()->getUnpluggedCount(), 1u) << "its creation is still queued";
  target->processMessages();  // created, then destroyed
  EXPECT_EQ(live(), 0u);
  ASSERT_EQ(control.updateStep(KtFrameTime{}), 0);
  EXPECT_EQ(control.getInstancesFactory()->getUnpluggedCount(), 0u);
  control.getInstancesFactory()->destroyAsset(asset, nullptr);
}

TEST_F(WorldObjectControl, AutoSpawnFalseSpawnsNothingButUnloadingStillPostsEveryDestruction) {
  start();
  uint32_t destroys = 0;
  // Listens next to the module's own handling and only counts, so the test sees how many
  // destructions are posted even though there is no object to destroy.
  struct Counter {
    uint32_t* n;
    int32_t on(KtMessage*) {
      ++*n;
      return 0;
    }
  } counter{&destroys};
  ASSERT_EQ(target->addHandler("DestroyInstance", &counter, &Counter::on), 0);
  KtGameObjectInstancesAsset* asset = createAsset(instancesXml(false, instance("a", 1) + instance("b", 2), 2));
  target->processMessages();
  EXPECT_EQ(live(), 0u);
  control.getInstancesFactory()->unplugAsset(asset, nullptr);
  target->processMessages();
  // One destruction for each of the two definitions, made or not. The asset must still be released
  // afterwards, so a destruction without an object has to count as settled.
  EXPECT_EQ(destroys, 2u);
  ASSERT_EQ(control.updateStep(KtFrameTime{}), 0);
  EXPECT_EQ(control.getInstancesFactory()->getUnpluggedCount(), 0u);
  // The handler points at a local variable while the target lives until the fixture is destroyed,
  // so it has to go before the test ends. It is found again by building an equal handler from the
  // same object and member.
  target->removeHandler("DestroyInstance", KtMessageHandler::fromMember(&counter, &Counter::on));
  control.getInstancesFactory()->destroyAsset(asset, nullptr);
}

TEST_F(WorldObjectControl, ACreationFilterLeavesDefinitionsUnspawnedAndTheUnloadStillCompletes) {
  start();
  // Only names without a "b": "b" is never made, never followed, and the asset does not wait for it.
  control.setCreationFilter([](void*, const KtComponentInitContext& def) { return std::strchr(def.name, 'b') == nullptr; },
                            nullptr);
  KtGameObjectInstancesAsset* asset = createAsset(instancesXml(true, instance("a", 1) + instance("b", 2) + instance("c", 3), 3));
  target->processMessages();
  // Of the three definitions "b" is refused, which leaves "a" and "c".
  EXPECT_EQ(live(), 2u);
  EXPECT_EQ(asset->spawned.count(), 2u);
  // The refused creation was counted off as well. If it were still outstanding, the unplugged
  // asset would wait for it for good.
  EXPECT_EQ(asset->outstanding.load(), 0u);
  control.setCreationFilter(nullptr, nullptr);
  control.getInstancesFactory()->unplugAsset(asset, nullptr);
  target->processMessages();  // "b"'s destruction finds no object and is ignored
  EXPECT_EQ(live(), 0u);
  ASSERT_EQ(control.updateStep(KtFrameTime{}), 0);
  EXPECT_EQ(control.getInstancesFactory()->getUnpluggedCount(), 0u);
  control.getInstancesFactory()->destroyAsset(asset, nullptr);
}

// 7 is 5 with the bit of value 2 added, so that bit is what network="true" contributes. The
// recorded order also shows that creations are posted in the order of the file.
TEST_F(WorldObjectControl, NetworkInstancesArePostedWithFlags7AndOthersWith5) {
  start();
  std::vector<uint32_t> flags;
  struct Recorder {
    std::vector<uint32_t>* out;
    int32_t on(KtMessage* m) {
      // The cast relies on the handler being registered for "CreateInstance" alone, whose messages
      // are of this type.
      out->push_back(static_cast<KtInstanceMessage*>(m)->flags);
      return 0;
    }
  } recorder{&flags};
  ASSERT_EQ(target->addHandler("CreateInstance", &recorder, &Recorder::on), 0);
  KtGameObjectInstancesAsset* asset =
      createAsset(instancesXml(true, instance("a", 1, "network=\"true\"") + instance("b", 2), 2));
  target->processMessages();
  EXPECT_EQ(flags, (std::vector<uint32_t>{7, 5}));
  target->removeHandler("CreateInstance", KtMessageHandler::fromMember(&recorder, &Recorder::on));
  control.getInstancesFactory()->unplugAsset(asset, nullptr);
  target->processMessages();
  ASSERT_EQ(control.updateStep(KtFrameTime{}), 0);
  control.getInstancesFactory()->destroyAsset(asset, nullptr);
}

// Two lists with the same definitions, "a" and a ghost whose template does not exist. The first
// breaks off in a third tag, so its read fails as a whole; the second is well formed, so creations
// are posted and only the ghost's fails.
TEST_F(WorldObjectControl, AMalformedListIsPublishedWithWhatWasReadAndFailedCreationsAreNotFollowed) {
  start();
  const std::string body = instance("a", 1) +
                           "<instance name=\"ghost\" template=\"Missing\" uniqueid=\"0000000000000000000000000000000f\">"
                           "<overrides/></instance><broken";
  KtGameObjectInstancesAsset* asset = createAsset(instancesXml(true, body, 3));
  EXPECT_EQ(asset->isPending(), 0);
  EXPECT_EQ(asset->instances.getCount(), 2u) << "what was read before the fault stays";
  target->processMessages();
  EXPECT_EQ(live(), 0u) << "the read failed: nothing was posted";
  control.getInstancesFactory()->unplugAsset(asset, nullptr);
  ASSERT_EQ(control.updateStep(KtFrameTime{}), 0);
  // Destructions are posted for the two definitions that were read, although no creation ever was.
  // The asset waits for them like any other.
  EXPECT_EQ(control.getInstancesFactory()->getUnpluggedCount(), 1u) << "its destructions are still queued";
  target->processMessages();
  ASSERT_EQ(control.updateStep(KtFrameTime{}), 0);
  EXPECT_EQ(control.getInstancesFactory()->getUnpluggedCount(), 0u);
  control.getInstancesFactory()->destroyAsset(asset, nullptr);

  asset = createAsset(instancesXml(true, instance("a", 1) +
                                             "<instance name=\"ghost\" template=\"Missing\" "
                                             "uniqueid=\"0000000000000000000000000000000f\"><overrides/></instance>",
                                         2));
  target->processMessages();
  EXPECT_EQ(asset->spawned.count(), 1u) << "the ghost's failed creation is not followed";
  control.getInstancesFactory()->unplugAsset(asset, nullptr);
  target->processMessages();
  ASSERT_EQ(control.updateStep(KtFrameTime{}), 0);
  // The ghost's failure must not hold the asset back: its creation is settled even though nothing
  // was made.
  EXPECT_EQ(control.getInstancesFactory()->getUnpluggedCount(), 0u);
  control.getInstancesFactory()->destroyAsset(asset, nullptr);
}

TEST_F(WorldObjectControl, TheBudgetComesFromTheConfiguration) {
  KtConfigStore config;
  ASSERT_EQ(config.create(&heap()), 0);
  ASSERT_EQ(config.setValue("WorldObjects.createInstanceTimeBudget", "2.5"), 0);
  start(&config);
  EXPECT_FLOAT_EQ(control.getBudgetMs(), 2.5f);
  (void)control.shutdown();
  // Started again without a configuration, the module returns to its default; the 2.5 of the first
  // run is not carried over.
  start();
  EXPECT_FLOAT_EQ(control.getBudgetMs(), 15.0f);
}

// With a budget of 0, the first handled message already uses it up, because the clock has moved on
// by 1000. One message still gets through in each frame, so loading goes forward however small the
// budget is: live() is 1, 2 and 3 after frames 1, 2 and 3.
TEST_F(WorldObjectControl, BudgetZeroHandlesOneMessagePerDispatch) {
  KtConfigStore config;
  ASSERT_EQ(config.create(&heap()), 0);
  ASSERT_EQ(config.setValue("WorldObjects.createInstanceTimeBudget", "0"), 0);
  start(&config);
  g_step = 1000;  // every handler takes a microsecond on the test clock
  KtGameObjectInstancesAsset* asset = createAsset(instancesXml(true, instance("a", 1) + instance("b", 2) + instance("c", 3), 3));
  for (uint32_t frame = 1; frame <= 3; ++frame) {
    ASSERT_EQ(control.updateStep(KtFrameTime{}), 0);
    target->processMessages();
    EXPECT_EQ(live(), frame);
  }
  control.getInstancesFactory()->unplugAsset(asset, nullptr);
  // Three destructions at one per frame take three frames, and the fourth is spare. The
  // updateStep() after the loop gives the asset a last chance to be let go once the queue is
  // empty.
  for (int frame = 0; frame < 4; ++frame) {
    ASSERT_EQ(control.updateStep(KtFrameTime{}), 0);
    target->processMessages();
  }
  ASSERT_EQ(control.updateStep(KtFrameTime{}), 0);
  EXPECT_EQ(control.getInstancesFactory()->getUnpluggedCount(), 0u);
  control.getInstancesFactory()->destroyAsset(asset, nullptr);
}

// Same configuration and clock step as in the test for a budget of 0, so the game-time setting
// alone makes the difference between one creation in a frame and three.
TEST_F(WorldObjectControl, OnGameTimeTheBudgetNeverRunsOutWithinAFrame) {
  KtConfigStore config;
  ASSERT_EQ(config.create(&heap()), 0);
  ASSERT_EQ(config.setValue("WorldObjects.createInstanceTimeBudget", "0"), 0);
  start(&config);
  control.setCountsGameTime(true);
  g_step = 1000;  // a wall-clock budget of 0 would stop after each creation
  KtGameObjectInstancesAsset* asset = createAsset(instancesXml(true, instance("a", 1) + instance("b", 2) + instance("c", 3), 3));
  ASSERT_EQ(control.updateStep(KtFrameTime{}), 0);
  target->processMessages();
  EXPECT_EQ(live(), 3u) << "every creation that arrived is made in the frame";
  control.getInstancesFactory()->unplugAsset(asset, nullptr);
  // updateStep() runs before the dispatch, so an asset whose last destruction runs in one pass is
  // let go in the next at the earliest. Five passes leave room for that without a further step
  // after the loop.
  for (int frame = 0; frame < 5; ++frame) {
    ASSERT_EQ(control.updateStep(KtFrameTime{}), 0);
    target->processMessages();
  }
  EXPECT_EQ(control.getInstancesFactory()->getUnpluggedCount(), 0u);
  control.getInstancesFactory()->destroyAsset(asset, nullptr);
}

// With a frozen clock, time alone cannot tell two spawns apart, so ids and names need another
// source of difference. A name is 15 characters long and starts with "!".
TEST_F(WorldObjectControl, SpawnsInOneTickGetDifferentIdsAndNames) {
  start();
  g_step = 0;  // the clock stands still
  KtWorldObjectHandle a = nullptr, b = nullptr;
  ASSERT_EQ(control.spawnInstance("Plain", a, nullptr), 0);
  ASSERT_EQ(control.spawnInstance("Plain", b, nullptr), 0);
  EXPECT_FALSE(a->id == b->id);
  EXPECT_STRNE(a->getName(), b->getName()) << "the property store holds one object per name";
  EXPECT_EQ(a->getName()[0], '!');
  EXPECT_EQ(std::string(a->getName()).size(), 15u);
  EXPECT_EQ(control.getSpawnedCount(), 2u);
  ASSERT_EQ(control.destroyInstance(a), 0);
  ASSERT_EQ(control.destroyInstance(b), 0);
  EXPECT_EQ(control.getSpawnedCount(), 0u);
  KtWorldObjectHandle none = nullptr;
  // The 40 letters exceed what a template name can hold. The failed spawn must not leave a record
  // either, hence the count of 0 below.
  EXPECT_NE(control.spawnInstance(std::string(40, 'T').c_str(), none, nullptr), 0) << "cut to 31: no such template";
  EXPECT_EQ(control.getSpawnedCount(), 0u);
}

// Three objects are spawned. "kept" survives its destroyInstance() because of the persist flag,
// "gone" is removed through the module directly, and "plain" is untouched, so two are live.
// destroySpawned() then has to remove both and pass over the stale record of "gone" without
// returning an error.
TEST_F(WorldObjectControl, DestroySpawnedTakesPersistentOnesAndSkipsThoseAlreadyGone) {
  start();
  KtWorldObjectHandle kept = nullptr, gone = nullptr, plain = nullptr;
  ASSERT_EQ(control.spawnInstance("Plain", kept, nullptr), 0);
  // Set on the live record after spawning, so the destroy call below is the first to meet it.
  kept->flags |= KtWorldObjectRecord::kPersist;
  ASSERT_EQ(control.destroyInstance(kept), 0);
  ASSERT_EQ(control.spawnInstance("Plain", gone, nullptr), 0);
  ASSERT_EQ(control.spawnInstance("Plain", plain, nullptr), 0);
  // Destroyed behind the spawner's back, as a world load's reset does: its record stays behind.
  ASSERT_EQ(module.destroyWithDefinition(gone), 0);
  EXPECT_EQ(live(), 2u) << "the persistent one stayed";
  EXPECT_EQ(control.destroySpawned(), 0);
  EXPECT_EQ(live(), 0u);
  EXPECT_EQ(control.getSpawnedCount(), 0u);
}

TEST_F(WorldObjectControl, TemplatesAssetsReadXmlAndGiveTheirTemplatesBack) {
  start();
  const std::string xml = R"(<templates count="1"><template name="Extra"><components size="1">
    <component name="root" type="WorldObject"/></components></template></templates>)";
  // The buffer takes a pointer to non-const characters, hence the cast. It does not own the text,
  // so the string has to outlive the createAsset() call.
  KtDSTDataBuffer buffer{const_cast<char*>(xml.data()), static_cast<uint32_t>(xml.size())};
  KtDSTAsset* asset = control.getTemplatesFactory()->createAsset(&buffer, nullptr, nullptr, nullptr);
  ASSERT_NE(asset, nullptr);
  KtWorldObjectHandle made = nullptr;
  ASSERT_EQ(control.spawnInstance("Extra", made, nullptr), 0);
  // The object goes before the asset that supplied its template, so nothing made from "Extra" is
  // left when the template is withdrawn.
  ASSERT_EQ(control.destroyInstance(made), 0);
  control.getTemplatesFactory()->destroyAsset(asset, nullptr);
  EXPECT_NE(control.spawnInstance("Extra", made, nullptr), 0) << "the template went with its asset";
  // A malformed file keeps what was read before the fault, and that goes with the asset too.
  const std::string broken = R"(<templates count="2"><template name="Kept"><components size="1">
    <component name="root" type="WorldObject"/></components></template><template)";
  buffer = KtDSTDataBuffer{const_cast<char*>(broken.data()), static_cast<uint32_t>(broken.size())};
  asset = control.getTemplatesFactory()->createAsset(&buffer, nullptr, nullptr, nullptr);
  ASSERT_NE(asset, nullptr);
  // "Kept" was complete before the text broke off in the second tag, so one template remains
  // although the file announces two.
  EXPECT_EQ(static_cast<KtGameObjectTemplatesAsset*>(asset)->templates.count(), 1u);
  control.getTemplatesFactory()->destroyAsset(asset, nullptr);
}
} // namespace
