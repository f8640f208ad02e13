// Object directory: registration by name, counted handles, duplicate names, exhausted pools.
#include "base/core/memory/kt_memory_system.h"
#include "base/messaging/kt_directory_object.h"
#include "base/messaging/kt_named_object.h"
#include "base/messaging/kt_object_directory.h"
#include "base/messaging/kt_object_directory_store.h"
#include "base/messaging/kt_object_handle.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
// Registers objects by name in a store and looks them up again through handles that count
// references. Most tests use a private store over two counting pools, so they can tell a leaked
// name copy from a leaked entry and do not disturb the process-wide directory, which the last test
// covers. An object enters itself when constructed and leaves when destroyed, so scopes and
// unique_ptr resets set the order of events.
struct DirectoryFixture : ::testing::Test {
  KtFailingPool nodes{KtMemorySystem::getDefault()};
  KtFailingPool names{KtMemorySystem::getDefault()};
  // Must follow the two pools: members are destroyed in reverse order, so the store can still give
  // memory back to them.
  KtObjectDirectoryStore store{&nodes, &names};
};
} // namespace

TEST_F(DirectoryFixture, FindsRegisteredObjectsByNameAndId) {
  KtDirectoryObject a(&store, "update_task");
  KtDirectoryObject b(&store, "render_task");
  EXPECT_TRUE(a.isRegistered());
  EXPECT_STREQ(a.getName(), "update_task");
  EXPECT_NE(a.getName(), static_cast<const char*>("update_task"));  // the directory's own copy
  KtObjectHandle byName(&store, "render_task");
  EXPECT_EQ(byName.get(), &b);
  EXPECT_EQ(b.getRefCount(), 1);
  // Built from a literal and not from the store's copy, so a lookup comparing pointers would miss
  // it.
  KtDirectoryId id{"update_task"};  // ids compare by text
  KtObjectHandle byId(&store, &id);
  EXPECT_EQ(byId.get(), &a);
}

TEST_F(DirectoryFixture, UnknownNameGivesNullHandleWithoutReference) {
  KtDirectoryObject a(&store, "application_object");
  KtObjectHandle none(&store, "never registered");
  EXPECT_FALSE(none);
  EXPECT_EQ(a.getRefCount(), 0);
  // The cast picks the overload taking a name; a bare nullptr would fit the id pointer as well.
  KtObjectHandle nullName(&store, static_cast<const char*>(nullptr));
  EXPECT_FALSE(nullName);
}

TEST_F(DirectoryFixture, HandleCopiesAndAssignsKeepTheCountBalanced) {
  KtDirectoryObject a(&store, "a");
  KtDirectoryObject b(&store, "b");
  {
    KtObjectHandle first(&store, "a");
    KtObjectHandle second(first);
    KtObjectHandle third(second);
    EXPECT_EQ(a.getRefCount(), 3);
    // Assigning a handle to itself, and then to another handle on the same object, must leave the
    // count at 3.
    second.assign(second);
    second.assign(third);
    EXPECT_EQ(a.getRefCount(), 3);
    // The temporary adds one to b and takes it away again when it dies, so b ends at 1 through
    // third, while a drops from 3 to 2.
    third.assign(KtObjectHandle(&store, "b"));
    EXPECT_EQ(a.getRefCount(), 2);
    EXPECT_EQ(b.getRefCount(), 1);
  }
  EXPECT_EQ(a.getRefCount(), 0);
  EXPECT_EQ(b.getRefCount(), 0);
}

TEST_F(DirectoryFixture, DestroyedObjectIsGoneAndItsNameReturned) {
  // Held by pointer so that the object can be destroyed while the store lives on to be checked.
  auto a = std::make_unique<KtDirectoryObject>(&store, "WorldMessages");
  EXPECT_EQ(names.liveBlocks(), 1u);
  a.reset();
  EXPECT_FALSE(KtObjectHandle(&store, "WorldMessages"));
  EXPECT_EQ(names.liveBlocks(), 0u);
  EXPECT_EQ(store.objectCount(), 0u);
}

TEST_F(DirectoryFixture, SecondObjectUnderAUsedNameIsNotFound) {
  KtDirectoryObject first(&store, "AudioQueue");
  {
    KtDirectoryObject second(&store, "AudioQueue");
    EXPECT_FALSE(second.isRegistered());
    // Compares pointers: both ids share one name copy, although only the first object can be
    // found.
    EXPECT_EQ(second.getName(), first.getName());
    EXPECT_EQ(KtObjectHandle(&store, "AudioQueue").get(), &first);
  }
  // the second one leaving takes neither the first's entry nor its name
  EXPECT_EQ(KtObjectHandle(&store, "AudioQueue").get(), &first);
  EXPECT_STREQ(first.getName(), "AudioQueue");
}

TEST_F(DirectoryFixture, IdOfASecondObjectOutlivesTheFirst) {
  auto first = std::make_unique<KtDirectoryObject>(&store, "dup");
  KtDirectoryObject second(&store, "dup");
  first.reset();
  // the shared name copy stays while the second object holds its id
  EXPECT_STREQ(second.getName(), "dup");
  // The second object is not moved up into the free entry, so the name finds nothing even though
  // its text is still held.
  EXPECT_FALSE(KtObjectHandle(&store, "dup"));
}

TEST_F(DirectoryFixture, ExhaustedPoolsLeaveTheObjectUnregistered) {
  for (int fail = 0; fail < 2; ++fail) {
    // Round 0 fails the name copy, round 1 the entry. In round 1 a name copy that was already made
    // has to be released again, which the counts after the block confirm.
    KtFailingPool& pool = fail == 0 ? names : nodes;
    pool.failAt(0);
    KtErrorScope scope;
    {
      KtDirectoryObject a(&store, "x");
      EXPECT_FALSE(a.isRegistered());
      EXPECT_EQ(scope.code, KtErr::kNoMemory);
      EXPECT_FALSE(KtObjectHandle(&store, "x"));
    }
    pool.failAt(KtFailingPool::kNever);
    EXPECT_EQ(store.nameCount(), 0u);
    EXPECT_EQ(names.liveBlocks(), 0u);
  }
}

TEST_F(DirectoryFixture, RegistrationFromSeveralThreads) {
  constexpr int kThreads = 4, kEach = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([this, t] {
      for (int i = 0; i < kEach; ++i) {
        // Unique per thread and step, such as "q2_17", so no registration can meet a duplicate and
        // each lookup must return its own object.
        const std::string name = "q" + std::to_string(t) + "_" + std::to_string(i);
        KtDirectoryObject object(&store, name.c_str());
        EXPECT_EQ(KtObjectHandle(&store, name.c_str()).get(), &object);
      }
    });
  for (auto& thread : threads) thread.join();
  // Each object left the store at the end of its own step, so all 800 registrations must have been
  // undone.
  EXPECT_EQ(store.objectCount(), 0u);
  EXPECT_EQ(names.liveBlocks(), 0u);
}

TEST(ObjectDirectory, NamedObjectsRegisterInTheProcessDirectory) {
  (void)KtObjectDirectory::init(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault());
  ASSERT_NE(KtObjectDirectory::getStore(), nullptr);
  EXPECT_EQ(KtObjectDirectory::init(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault()), KtErr::kAlreadyStarted);
  KtNamedObject object("game broadcaster");
  // Both handles are declared after the object and so release their references before it is
  // destroyed.
  KtObjectHandle handle;
  KtObjectDirectory::findByName(handle, "game broadcaster");
  EXPECT_EQ(handle.get(), &object);
  EXPECT_EQ(object.getRefCount(), 1);
  KtObjectHandle byId;
  KtObjectDirectory::findById(byId, &object.getId());
  EXPECT_EQ(byId.get(), &object);
}
