// The world-object module: persistent, archived and plain objects, listeners, finding by id
// and name, and its codes.
#include "kt_world_objects_fixture.h"

#include "base/module/kt_module_system.h"

namespace {
// Writes each notification down as a word and the object's name, so one comparison of the list
// checks kind, name and order together. The name is copied during the call and does not depend on
// the handle afterwards.
class Listener : public KtWorldObjectListener {
public:
  void onWorldObjectCreated(KtWorldObjectHandle handle, bool revived) override {
    heard.push_back(std::string(revived ? "revived " : "created ") + handle->getName());
  }
  void onWorldObjectDestroyed(KtWorldObjectHandle handle, bool archived) override {
    heard.push_back(std::string(archived ? "archived " : "destroyed ") + handle->getName());
  }
  std::vector<std::string> heard;
};

class WorldObjects : public KtWorldObjectsTest {
protected:
  // EXPECT, because GoogleTest's ASSERT macros cannot be used in a constructor.
  WorldObjects() { EXPECT_EQ(module.getListeners()->append(&listener), 0); }
  Listener listener;
};

// The second create() finds the object by its definition and hands back the same handle without
// telling the listener again. destroy() reports success yet leaves the object in place;
// destroyAll() is what removes it.
TEST_F(WorldObjects, APersistentDefinitionCreatedTwiceIsOneObject) {
  KtComponentInitContext* def = define("Checkpoint", 1, KtComponentInitContext::kPersist, "", "Plain");
  KtWorldObjectHandle first = nullptr, second = nullptr;
  ASSERT_EQ(module.create(*def, first), 0);
  ASSERT_EQ(module.create(*def, second), 0);
  EXPECT_EQ(first, second);
  EXPECT_EQ(listener.heard, std::vector<std::string>{"created Checkpoint"});
  EXPECT_EQ(module.destroy(first), 0);
  EXPECT_EQ(module.findById(idOf(1)), first) << "destroy keeps a persistent object";
  EXPECT_EQ(module.destroyAll(), 0);
  EXPECT_EQ(module.findById(idOf(1)), nullptr);
}

// destroy() moves the object to the store's archive, where findById() no longer sees it. Creating
// from the same definition brings it back, and the listener hears "revived" instead of a second
// "created".
TEST_F(WorldObjects, AnArchivedObjectIsRevived) {
  KtComponentInitContext* def = define("Crate", 2, KtComponentInitContext::kArchive, "", "Plain");
  KtWorldObjectHandle handle = nullptr;
  ASSERT_EQ(module.create(*def, handle), 0);
  ASSERT_EQ(module.destroy(handle), 0);
  EXPECT_EQ(module.findById(idOf(2)), nullptr);
  EXPECT_EQ(module.getStore()->archivedCount(), 1u);
  KtWorldObjectHandle again = nullptr;
  ASSERT_EQ(module.create(*def, again), 0);
  EXPECT_EQ(listener.heard, (std::vector<std::string>{"created Crate", "archived Crate", "revived Crate"}));
  EXPECT_EQ(module.findById(idOf(2)), again);
}

TEST_F(WorldObjects, FindingByNameIgnoresCaseAndListingGivesLiveObjects) {
  make("Kart_01", 3);
  make("Kart_02", 4);
  const KtWorldObjectId* id = module.findIdByName("kart_02");
  ASSERT_NE(id, nullptr);
  // "Kart_02" was made with id 4, and that value sits in the first byte of the id.
  EXPECT_EQ(id->bytes[0], 4);
  EXPECT_EQ(module.findIdByName("kart_03"), nullptr);
  KtVector<KtWorldObjectHandle> handles(&heap());
  (void)handles.setCapacity(0, KtVector<KtWorldObjectHandle>::kUnbounded);
  ASSERT_EQ(module.listHandles(handles), 0);
  EXPECT_EQ(handles.count(), 2u);
  ASSERT_EQ(module.destroy(module.findById(idOf(3))), 0);
  EXPECT_EQ(listener.heard.back(), "destroyed Kart_01");
  // A null handle is accepted and counts as success, so callers need not test for it.
  EXPECT_EQ(module.destroy(nullptr), 0);
}

TEST_F(WorldObjects, CreationFailuresAreReturnedAndNothingIsHeard) {
  KtWorldObjectHandle handle = nullptr;
  EXPECT_NE(module.create(*define("Ghost", 5, 0, "", "NoSuchTemplate"), handle), 0);
  EXPECT_EQ(handle, nullptr);
  EXPECT_TRUE(listener.heard.empty());
  // Defined before the walk starts, so that only the allocations of create() are made to fail.
  KtComponentInitContext* walker = define("Walker", 9);
  const int64_t seen = ktRunWithEachAllocationFailing(
      pool,
      [&](KtIAllocPool& walk) {
        // Allocations go through the failing pool for the length of the create() call only.
        // Switching back before returning keeps the checks and later cleanup on the normal pool.
        switcher.target = &walk;
        KtWorldObjectHandle made = nullptr;
        const KtErrorCode code = module.create(*walker, made);
        switcher.target = &pool;
        return code;
      },
      [&] {
        // Checked after a failed run: an object that was half made must be neither announced nor
        // left findable by its id.
        if (!listener.heard.empty() || module.findById(idOf(9)) != nullptr)
          return ::testing::AssertionFailure() << "an object was made";
        return ::testing::AssertionSuccess();
      },
      false);
  EXPECT_GT(seen, 0);
  // The walk ends with a run in which nothing fails, so this time the object exists.
  EXPECT_NE(module.findById(idOf(9)), nullptr);
}

// Runs without the fixture, since it needs modules that were never set up. Each failure has its
// own code: an empty module system gives kInvalid, a null pool kNoMemory, and a builder without
// definitions kMissingObject.
TEST(WorldObjectModuleCodes, MissingModulesPoolsAndDefinitions) {
  KtCaptureLog log;
  KtModuleSystem system(&KtMemorySystem::getDefault());
  KtWorldObjectModule module;
  EXPECT_EQ(module.resolveModules(&system), KtErr::kInvalid);
  EXPECT_EQ(module.initialiseWith(nullptr, nullptr, nullptr), KtErr::kNoMemory);
  KtGameObjectBuilderModule builder;
  EXPECT_EQ(module.initialiseWith(&KtMemorySystem::getDefault(), &builder, nullptr), KtErr::kMissingObject)
      << "a builder that was never initialised has no definitions";
  EXPECT_EQ(builder.resolveModules(&system), KtErr::kInvalid);
  EXPECT_EQ(builder.getDefinitions(), nullptr);
  EXPECT_EQ(builder.shutdown(), 0);
  EXPECT_EQ(builder.shutdown(), 0) << "twice is harmless";
}
} // namespace
