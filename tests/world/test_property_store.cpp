// The property store: lazy publication, handles, queued writes from other threads, removal,
// collection, the queue's sizes and the console commands.
#include "world/kt_world_fixture.h"

#include "base/app/kt_frame_time.h"
#include "base/debug/kt_debug_console.h"
#include "support/kt_capture_log.h"
#include "world/kt_properties_module.h"
#include "world/kt_property_thread_queue.h"
#include "world/kt_world_object_store.h"

#include <thread>

namespace {
// Two listeners stand on either side of a plain component, so the journal can show both who is
// told of a change and in which order. The size of 4 counts the root as well as its children.
const char* const kKart = R"(<templates count="1">
  <template name="Kart">
    <components size="4">
      <component name="root" type="WorldObject">
        <component name="left" type="TestListener"/>
        <component name="plain" type="TestComp"/>
        <component name="right" type="TestListener"/>
      </component>
    </components>
  </template>
</templates>)";

class PropertyStore : public KtWorldTest {
protected:
  // The order matters: the object store needs the templates and the module's property store, and
  // creating the kart needs all of them. The journal is emptied last so that a test sees only the
  // calls it caused itself.
  void SetUp() override {
    ASSERT_EQ(readTemplates(kKart), 0);
    ASSERT_EQ(module.initialiseWith(&pool(), KtPropertiesModule::kDefaultQueueSize), 0);
    store = module.getPropertyStore();
    objects = new KtWorldObjectStore(&pool(), &defs, store);
    ASSERT_EQ(objects->create(KtWorldObjectId{}, *makeDefinition("Kart_03", "Kart", 3), kart, 0), 0);
    g_journal.clear();
  }
  void TearDown() override {
    // The object store goes first, because destroying the kart unregisters it from the property
    // store, which lives in the module.
    delete objects;
    (void)module.shutdown();
  }
  // The cast holds because the template's root is of type WorldObject.
  KtWorldObjectComponent& root() { return *static_cast<KtWorldObjectComponent*>(kart->root); }
  // One frame as the module expects it: synchronise swaps the queue's halves, then updateStep
  // applies what was queued and collects properties nobody holds. In the other order a write would
  // land one frame later.
  void frame() {
    (void)module.synchronise();
    (void)module.updateStep(KtFrameTime{});
  }

  KtPropertiesModule module;
  // Borrowed from the module; never deleted here.
  KtPropertyStore* store = nullptr;
  KtWorldObjectStore* objects = nullptr;
  // Belongs to the object store and is gone once that is deleted.
  KtWorldObjectRecord* kart = nullptr;
};

TEST_F(PropertyStore, TransformPublishesOnFirstRequestAndASecondHandleSharesTheSlot) {
  // Registering an object publishes nothing yet; the count rises only when a handle is asked for.
  EXPECT_EQ(store->getPropertyCount(), 0u);
  KtPropertyHandle first, second;
  ASSERT_EQ(store->getHandleByPath(first, "Kart_03.WorldObject.transform", KtPropertyHandle::kRead), 0);
  EXPECT_EQ(store->getPropertyCount(), 1u);
  // The same property, asked for with object and path as separate texts. It finds the existing
  // slot, so the use count becomes 2 and the property count stays at 1.
  ASSERT_EQ(store->getHandle(second, "Kart_03", "WorldObject.transform", KtPropertyHandle::kRead), 0);
  EXPECT_EQ(first.slot, second.slot);
  EXPECT_EQ(store->getSlot(first.slot)->useCount, 2u);
  void* address = nullptr;
  EXPECT_EQ(store->getPropertyAddress(first, address), 0);
  // The address is that of the component's own field, not of a copy.
  EXPECT_EQ(address, &root().transform);
  EXPECT_EQ(store->releaseHandle(first), 0);
  EXPECT_EQ(store->releaseHandle(second), 0);
}

TEST_F(PropertyStore, ASecondWriteHandleIsRefusedUntilTheFirstIsReleased) {
  KtPropertyHandle writer, other, reader;
  ASSERT_EQ(store->getHandleByPath(writer, "Kart_03.WorldObject.transform", KtPropertyHandle::kWrite), 0);
  // A property has at most one write handle at a time. The refused handle stays invalid and needs
  // no release, while a read handle is still given out beside the writer.
  EXPECT_EQ(store->getHandleByPath(other, "Kart_03.WorldObject.transform", KtPropertyHandle::kWrite), KtErr::kFailed);
  EXPECT_FALSE(other.isValid());
  EXPECT_EQ(store->getHandleByPath(reader, "Kart_03.WorldObject.transform", KtPropertyHandle::kRead), 0);
  KtMatrix4 m;
  // The right to write belongs to the handle, so a reader is turned away even though the property
  // is writable.
  EXPECT_EQ(store->setProperty(reader, &m, sizeof(m)), KtErr::kNotAllowed);
  EXPECT_EQ(store->releaseHandle(writer), 0);
  EXPECT_EQ(store->getHandleByPath(other, "Kart_03.WorldObject.transform", KtPropertyHandle::kWrite), 0);
  EXPECT_EQ(store->releaseHandle(other), 0);
  EXPECT_EQ(store->releaseHandle(reader), 0);
  EXPECT_EQ(store->releaseHandle(reader), KtErr::kInvalid);  // it holds nothing any more
}

TEST_F(PropertyStore, AWriteFromAnotherThreadLandsAfterTheNextSynchroniseThenListenersRun) {
  KtPropertyHandle writer;
  ASSERT_EQ(store->getHandleByPath(writer, "Kart_03.WorldObject.transform", KtPropertyHandle::kWrite), 0);
  KtMatrix4 moved;
  moved.col[3] = KtVector4{5, 6, 7, 1};
  // Starts at a value that is not success, so the check fails if the thread never stored its
  // result.
  KtErrorCode pushed = -1;
  std::thread other([&] { pushed = store->setProperty(writer, &moved, sizeof(moved)); });
  // Joining first means that pushed is read only after the other thread has written it.
  other.join();
  EXPECT_EQ(pushed, 0);
  (void)module.updateStep(KtFrameTime{});  // nothing swapped yet
  // A successful push only queues the value: without a swap, updateStep neither changes the
  // transform nor calls a listener.
  EXPECT_EQ(root().transform.col[3].x, 0.0f);
  EXPECT_TRUE(g_journal.empty());
  frame();
  EXPECT_EQ(root().transform.col[3].x, 5.0f);
  // Both listeners hear of the one write, in child order, and the plain component between them
  // leaves no entry.
  EXPECT_EQ(g_journal, (std::vector<std::string>{"heard left", "heard right"}));
  EXPECT_EQ(store->releaseHandle(writer), 0);
}

TEST_F(PropertyStore, AfterUnregisteringAHeldHandleAnswers2AndStillReleases) {
  KtPropertyHandle handle;
  ASSERT_EQ(store->getHandleByPath(handle, "Kart_03.WorldObject.transform", KtPropertyHandle::kRead), 0);
  ASSERT_EQ(store->unregisterObject("Kart_03"), 0);
  KtMatrix4 out;
  // The handle is still well formed but its property is gone, hence kNotFound. It keeps its hold
  // on the slot until it is released.
  EXPECT_EQ(store->getProperty(handle, &out, sizeof(out)), KtErr::kNotFound);
  EXPECT_EQ(store->releaseHandle(handle), 0);
  EXPECT_EQ(store->unregisterObject("Kart_03"), KtErr::kNotFound);
  ASSERT_EQ(store->registerObject(kart, "Kart_03"), 0);  // the store's destroy unregisters it again
}

TEST_F(PropertyStore, AnUnheldPropertyIsCollectedAndRepublished) {
  KtPropertyHandle handle;
  ASSERT_EQ(store->getHandleByPath(handle, "Kart_03.WorldObject.transform", KtPropertyHandle::kRead), 0);
  frame();
  EXPECT_EQ(store->getPropertyCount(), 1u);  // held: stays
  EXPECT_EQ(store->releaseHandle(handle), 0);
  // Releasing does not remove the property at once; the next frame does, and its callbacks go with
  // it.
  frame();
  EXPECT_EQ(store->getPropertyCount(), 0u);
  EXPECT_EQ(store->getCallbackCount(), 0u);
  ASSERT_EQ(store->getHandleByPath(handle, "Kart_03.WorldObject.transform", KtPropertyHandle::kRead), 0);
  EXPECT_EQ(store->getPropertyCount(), 1u);
  EXPECT_EQ(store->releaseHandle(handle), 0);
}

TEST_F(PropertyStore, UnknownObjectsAndPathsWithoutADotGiveInvalidHandles) {
  KtCaptureLog log;
  KtPropertyHandle handle;
  EXPECT_EQ(store->getHandleByPath(handle, "Kart_04.WorldObject.transform", KtPropertyHandle::kRead), KtErr::kNotFound);
  EXPECT_EQ(store->getHandleByPath(handle, "Kart_03.WorldObject.nothing", KtPropertyHandle::kRead), KtErr::kNotFound);
  // Without a dot the path cannot be split into object and property, so it is kInvalid and not
  // kNotFound.
  EXPECT_EQ(store->getHandleByPath(handle, "Kart_03", KtPropertyHandle::kRead), KtErr::kInvalid);
  EXPECT_FALSE(handle.isValid());
  EXPECT_TRUE(log.contains("names no object"));
  KtMatrix4 m;
  // A handle that was never filled gives kInvalid, unlike one whose object was unregistered later.
  EXPECT_EQ(store->getProperty(handle, &m, sizeof(m)), KtErr::kInvalid);
}

TEST(PropertyQueue, A30720ByteQueueHas15360ByteHalvesAndA64ByteValueTakes80Bytes) {
  KtPropertyThreadQueue queue(&KtMemorySystem::getDefault(), 30720);
  EXPECT_EQ(queue.getHalfSize(), 15360u);
  // Each record takes 16 bytes beyond its value here: 64 + 16 = 80.
  EXPECT_EQ(KtPropertyThreadQueue::recordSize(64), 80u);
  uint8_t value[64] = {};
  ASSERT_EQ(queue.push(0, sizeof(value), value), 0);
  EXPECT_EQ(queue.getWriteOffset(), 80u);
  // 191 records fill 15280 bytes; a 192nd would end exactly at the half's end and is refused.
  for (int i = 1; i < 191; ++i) ASSERT_EQ(queue.push(0, sizeof(value), value), 0);
  EXPECT_EQ(queue.push(0, sizeof(value), value), KtErr::kNoMemory);
  // The refused push wrote nothing: the offset is still 191 * 80 = 15280.
  EXPECT_EQ(queue.getWriteOffset(), 15280u);
  queue.swap();
  // Pushes now start at the beginning of the other half.
  EXPECT_EQ(queue.getWriteOffset(), 0u);
}

// Adds the console, which is one object for the whole process. The fixture starts it only if
// nobody has, and remembers that, so that it never shuts down a console it did not start.
class PropertyConsole : public PropertyStore {
protected:
  void SetUp() override {
    KtDebugConsole& console = KtDebugConsole::instance();
    if (!console.isInitialised()) {
      ASSERT_EQ(console.initialise(&pool(), nullptr, KtConsoleSettings(), nullptr, nullptr), 0);
      ownsConsole = true;
    }
    PropertyStore::SetUp();
  }
  // The commands are cleared while the module they act on still exists.
  void TearDown() override {
    (void)KtDebugConsole::instance().clearCommands();
    if (ownsConsole) (void)KtDebugConsole::instance().shutdown();
    PropertyStore::TearDown();
  }
  bool ownsConsole = false;
};

TEST_F(PropertyConsole, SetAndGetPropertyPrintTheirTexts) {
  KtCaptureLog log;
  KtDebugConsole& console = KtDebugConsole::instance();
  ASSERT_EQ(console.submitLine(("set_property Kart_03.WorldObject.transform matrix4 " + ktTestMatrixText(1, 2, 3)).c_str()), 0);
  // The command's write goes through the queue too, so it takes a frame before the transform
  // changes.
  frame();
  EXPECT_EQ(root().transform.col[3].y, 2.0f);
  ASSERT_EQ(console.submitLine("get_property Kart_03.WorldObject.transform matrix4"), 0);
  // The matrix is printed column by column, which puts the translation 1,2,3,1 at the end.
  EXPECT_TRUE(log.contains("Kart_03.WorldObject.transform = 1,0,0,0,0,1,0,0,0,0,1,0,1,2,3,1")) << log.text();
  // submitLine returns 0 although the command fails; only the printed text tells of it.
  ASSERT_EQ(console.submitLine("set_property Kart_03.WorldObject.transform nosuchtype 1"), 0);
  EXPECT_TRUE(log.contains("Unrecognised type \"nosuchtype\""));
  ASSERT_EQ(console.submitLine("get_property Kart_09.WorldObject.transform matrix4"), 0);
  EXPECT_TRUE(log.contains("Could not get property Kart_09.WorldObject.transform"));
  ASSERT_EQ(console.submitLine("set_property Kart_09.WorldObject.transform matrix4 1"), 0);
  EXPECT_TRUE(log.contains("Could not set property Kart_09.WorldObject.transform"));
  EXPECT_EQ(root().transform.col[3].y, 2.0f);
}
} // namespace
