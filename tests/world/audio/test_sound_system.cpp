// The sound system over the kit: start-up and its fall-back, banks, the kit's memory manager and
// the output suspend retries.
#include "world/audio/kt_sound_fixture.h"

#include "support/kt_capture_log.h"
#include "world/audio/kt_sound_memory_manager.h"

#include <chrono>
#include <thread>

namespace {
using SoundSystem = KtSoundTest;

TEST_F(SoundSystem, StartsTheKitWithItsPluginsAndTheInitBank) {
  // Settings have to be in config before start() is called, because the kit is built from it
  // there. The 24000 asked for here is read back from the running kit below.
  config.sampleRate = 24000;
  KtKitSoundSystem* kitSystem = start();
  ASSERT_NE(kitSystem, nullptr);
  EXPECT_TRUE(kit()->isInitialised());
  EXPECT_EQ(kit()->pluginCount(), 12u);
  EXPECT_EQ(kit()->sampleRate(), 24000u);
  EXPECT_TRUE(kit()->platformSettings().audioSessionActivation);
  EXPECT_TRUE(kit()->platformSettings().mixWithOthers);
  // The first check asks the system by name and the second asks the kit by id. The second spells
  // the name in lower case, so it also shows that both spellings lead to the same bank.
  EXPECT_TRUE(system->isBankLoadedByName("Init"));
  EXPECT_TRUE(kit()->isBankLoaded(system->getId("init")));
  // The kit's first four pools are the engine's; the Init bank sits in the default one.
  for (uint32_t i = 0; i < KtSoundMemoryManager::kEngineRecords; ++i)
    EXPECT_TRUE(system->getMemoryManager()->record(i).inUse) << i;
  EXPECT_GT(poolList[KtSoundPool::kDefault]->getUsedSize(), 0u);
  // Listener 7 is the last valid index and 8 is one past it. An index out of range gives null, so
  // a caller has to test the pointer.
  EXPECT_NE(system->getListener(7), nullptr);
  EXPECT_EQ(system->getListener(8), nullptr);
}

TEST_F(SoundSystem, IdsAreLoweredFnv1) {
  EXPECT_EQ(KtSoundKit::getId(""), 0u);
  // One round of FNV-1, modulo 2^32: the basis is multiplied by the prime first and the byte is
  // xored in afterwards. FNV-1a does the two steps the other way round and would give different
  // ids.
  EXPECT_EQ(KtSoundKit::getId("a"), (0x811C9DC5u * 16777619u) ^ 'a');
  EXPECT_EQ(KtSoundKit::getId("Music"), KtSoundKit::getId("MUSIC"));
}

// One way to make start-up fail, with the log text that identifies it. Rows that fail for another
// reason leave refusePlugin at 0, so that no plug-in is refused.
struct FallbackCase {
  const char* what;
  uint32_t kind;
  const char* kitName;
  uint32_t refusePlugin;
  int32_t pluginAnswer;
  const char* initMagic;  // null: no Init bank at all
  const char* logged;
};

// The created hook receives only the kit, so the current row's refusal reaches it through these
// two globals. They must be set before create() runs.
uint32_t g_refusePlugin = 0;
int32_t g_pluginAnswer = 0;
// Runs on a newly created kit, early enough for the refusal to be in place when the plug-ins are
// registered.
void faultyKit(KtSoundKit& kit) {
  kit.refusePluginId = g_refusePlugin;
  kit.refusePluginResult = g_pluginAnswer;
}

TEST_F(SoundSystem, AnyStartFailureFallsBackToTheDoNothingSystem) {
  const FallbackCase cases[] = {
      {"kind 7", 7, "host", 0, 0, "BKHD", "do-nothing sound system"},
      {"the null kit", 0, "null", 0, 0, "BKHD", "stream manager refused"},
      {"a plug-in refused for memory", 0, "host", 129, KtSoundKitResult::kFail, "BKHD",
       "Failed to register meter, insufficient memory or plugin already registered."},
      {"a plug-in refused as invalid", 0, "host", 118, KtSoundKitResult::kInvalidParameter, "BKHD",
       "Failed to register room reverb plugin, invalid parameter."},
      {"a plug-in refused otherwise", 0, "host", 131, 5, "BKHD", "Failed to register tremolo, unknown error."},
      {"a bad Init bank", 0, "host", 0, 0, "RIFF", "the Init bank did not load"},
      {"no Init bank", 0, "host", 0, 0, nullptr, "the Init bank did not load"},
  };
  KtSoundKit::setCreatedHook(&faultyKit);
  for (const FallbackCase& c : cases) {
    KtCaptureLog log;
    // The previous row's bank is removed first. Otherwise the row without an Init bank would find
    // the file left by the row before it and fail for the wrong reason.
    std::filesystem::remove(root / "Init.bnk");
    if (c.initMagic != nullptr) writeBank("Init", "", c.initMagic);
    g_refusePlugin = c.refusePlugin;
    g_pluginAnswer = c.pluginAnswer;
    config.kind = c.kind;
    config.kitName = c.kitName;
    // A failed start still returns a usable system, so callers need no null check. isKit() and the
    // log are what tell the fall-back from the real one.
    system = KtSoundSystem::create(config);
    ASSERT_NE(system, nullptr) << c.what;
    EXPECT_FALSE(system->isKit()) << c.what;
    EXPECT_TRUE(log.contains(c.logged)) << c.what << "\n" << log.text();
    KtSoundObject* object = nullptr;
    // Object calls on the fall-back answer 0, so game code that posts events runs unchanged
    // without sound. Bank loading is different: it answers kNotImplemented, and even Init is
    // reported as not loaded.
    EXPECT_EQ(system->createSoundObject("o", KtSoundObjectOptions{}, &object), 0) << c.what;
    EXPECT_EQ(object->postEvent(5, nullptr, nullptr, 0, false), 0);
    EXPECT_EQ(system->destroySoundObject(&object, 0), 0);
    EXPECT_EQ(system->loadBank("Music", nullptr, KtSoundBankCallback{}, 0, nullptr), KtErr::kNotImplemented);
    EXPECT_FALSE(system->isBankLoadedByName("Init"));
    EXPECT_EQ(system->getListener(8), nullptr);
    // Destroyed inside the loop because the next row overwrites the pointer. Only after this can
    // the pools be checked for 0, which shows that neither the abandoned kit nor the fall-back
    // kept memory.
    KtSoundSystem::destroy(system);
    for (uint32_t i = 0; i < KtSoundPool::kCount; ++i) EXPECT_EQ(poolList[i]->getUsedSize(), 0u) << c.what;
  }
  // The hook is static and would outlive this test, making later kits refuse the plug-in of the
  // last row.
  KtSoundKit::setCreatedHook(nullptr);
}

TEST_F(SoundSystem, ABankLoadedTwiceIsRefusedAndItsRecordIsReusedAfterUnload) {
  writeBank("Music");
  ASSERT_NE(start(), nullptr);
  KtBankWaiter loaded;
  uint32_t id = 0;
  // The id is available as soon as the call returns, before the load completes, because it is
  // computed from the name alone.
  ASSERT_EQ(system->loadBank("Music", nullptr, loaded.callback(), 7, &id), 0);
  EXPECT_EQ(id, system->getId("Music"));
  // A repeated name is refused in the call itself, whether or not the first load has finished by
  // then.
  EXPECT_EQ(system->loadBank("Music", nullptr, loaded.callback(), 7, nullptr), KtErr::kInvalid);
  ASSERT_TRUE(loaded.wait());
  EXPECT_EQ(loaded.code, 0);
  EXPECT_TRUE(system->isBankLoaded(id));
  // The address is kept to show two things: unloading leaves the record in the list, marked
  // kUnloaded, and the next load of the same bank takes that record again.
  const KtSoundBankRecord* record = static_cast<KtKitSoundSystem*>(system)->findBank(id);
  KtBankWaiter unloaded;
  ASSERT_EQ(system->unloadBankByName("Music", unloaded.callback(), 0), 0);
  ASSERT_TRUE(unloaded.wait());
  EXPECT_EQ(record->state, KtSoundBankRecord::kUnloaded);
  EXPECT_EQ(system->loadBank("Music", nullptr, loaded.callback(), 7, nullptr), 0);
  ASSERT_TRUE(loaded.wait());
  EXPECT_EQ(static_cast<KtKitSoundSystem*>(system)->findBank(id), record);
  EXPECT_EQ(record->state, KtSoundBankRecord::kLoaded);
  // The record is marked done just after the callback returns, on the kit's thread.
  for (int i = 0; i < 5000 && __atomic_load_n(&record->done, __ATOMIC_ACQUIRE) != 1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The polling loop gives up after 5000 sleeps of at least a millisecond, so a completion that
  // never arrives fails here and does not hang the run.
  EXPECT_EQ(__atomic_load_n(&record->done, __ATOMIC_ACQUIRE), 1);
  // Unloading a bank that was not loaded has its own code, kNotSetUp, unlike the kInvalid of a
  // double load.
  EXPECT_EQ(system->unloadBank(system->getId("Nothing"), KtSoundBankCallback{}, 0), KtErr::kNotSetUp);
}

TEST_F(SoundSystem, AFailedOrPendingBankIsNotLoaded) {
  ASSERT_NE(start(), nullptr);
  KtBankWaiter waiter;
  // A missing file does not fail the call, which only accepts the request. The error arrives
  // through the callback, so a caller that checks just the return value would miss it.
  ASSERT_EQ(system->loadBank("Missing", nullptr, waiter.callback(), 0, nullptr), 0);
  ASSERT_TRUE(waiter.wait());
  EXPECT_EQ(waiter.code, KtErr::kInvalid);
  EXPECT_FALSE(system->isBankLoadedByName("Missing"));
  writeBank("Slow");
  // Holds the load pending for 30 ms so that the check straight after the call sees an unfinished
  // bank. It is set after start(), so the Init bank is not delayed.
  kit()->bankDelayMs = 30;
  ASSERT_EQ(system->loadBank("Slow", nullptr, waiter.callback(), 0, nullptr), 0);
  EXPECT_FALSE(system->isBankLoadedByName("Slow"));
  ASSERT_TRUE(waiter.wait());
  EXPECT_TRUE(system->isBankLoadedByName("Slow"));
}

TEST_F(SoundSystem, AnUnknownPoolNameLoadsIntoTheDefaultPoolAndANamedOneIntoItsPool) {
  writeBank("Music");
  writeBank("Voices");
  KtTestHeapBlock banks("VYR_AUDIO_BANKS");
  ASSERT_NE(start(), nullptr);
  ASSERT_EQ(system->getMemoryManager()->registerPool(&banks.heap, "VYR_AUDIO_BANKS", 1, 1), 0);
  // Taken after start() because the Init bank already occupies the default pool. Music has to be
  // measured as growth over this value, not against zero.
  const uint32_t before = poolList[KtSoundPool::kDefault]->getUsedSize();
  KtBankWaiter waiter;
  ASSERT_EQ(system->loadBank("Music", "NO_SUCH_POOL", waiter.callback(), 0, nullptr), 0);
  ASSERT_TRUE(waiter.wait());
  EXPECT_TRUE(system->isBankLoadedByName("Music"));
  EXPECT_GT(poolList[KtSoundPool::kDefault]->getUsedSize(), before);
  ASSERT_EQ(system->loadBank("Voices", "VYR_AUDIO_BANKS", waiter.callback(), 0, nullptr), 0);
  ASSERT_TRUE(waiter.wait());
  EXPECT_GT(banks.heap.getUsedSize(), 0u);
  KtSoundSystem::destroy(system);  // before the bank pool goes
  // Neither bank was unloaded explicitly, so this shows that destroying the system gives back the
  // memory of banks that are still loaded.
  EXPECT_EQ(banks.heap.getUsedSize(), 0u);
}

// The bank list is shared with the kit's completions: a load made while completions run must
// never be refused as busy.
TEST_F(SoundSystem, LoadsWhileCompletionsRunAreNeverRefused) {
  constexpr uint32_t kBanks = 24;
  std::vector<std::string> names;
  for (uint32_t i = 0; i < kBanks; ++i) {
    names.push_back("Bank" + std::to_string(i));
    writeBank(names.back());
  }
  ASSERT_NE(start(), nullptr);
  // The callbacks keep a pointer to this local, so the test must not leave the scope before the
  // last one has run; the wait below ensures that when all goes well.
  struct Counter {
    std::atomic<uint32_t> done{0};
    KtSignal all{true, false};
    void onDone(KtErrorCode, uint32_t, uint32_t) {
      // The increment is atomic and its own result is compared, so exactly one callback sees 24
      // and sets the signal. Error codes are ignored here because each bank is checked by name
      // afterwards.
      if (++done == kBanks) (void)all.set();  // an auto-reset signal always sets
    }
  } counter;
  // The loads are issued back to back without waiting, so that early completions can touch the
  // bank list while later loads are being added.
  for (const std::string& name : names)
    EXPECT_EQ(system->loadBank(name.c_str(), nullptr, KtSoundBankCallback::fromMember(&counter, &Counter::onDone), 0,
                               nullptr),
              0);
  ASSERT_EQ(counter.all.wait(5000), 0);
  for (const std::string& name : names) EXPECT_TRUE(system->isBankLoadedByName(name.c_str())) << name;
}

TEST_F(SoundSystem, PoolNamesRegisterOnceAndTheKitPoolsCannotBeUnregistered) {
  ASSERT_NE(start(), nullptr);
  KtSoundMemoryManager* manager = system->getMemoryManager();
  KtTestHeapBlock extra("EXTRA", 4096);
  EXPECT_EQ(manager->registerPool(&extra.heap, "A", 1, 1), 0);
  // The name is what must be unique: the second call passes the same heap and is refused for the
  // name.
  EXPECT_EQ(manager->registerPool(&extra.heap, "A", 1, 1), KtErr::kAlreadyExists);
  // The lowest record numbers belong to the engine's pools, so a registered pool gets a number
  // from kEngineRecords upwards.
  EXPECT_GE(manager->findPoolByName("A"), static_cast<int32_t>(KtSoundMemoryManager::kEngineRecords));
  EXPECT_EQ(manager->unregisterPool("A"), 0);
  EXPECT_EQ(manager->findPoolByName("A"), -1);
  EXPECT_EQ(manager->unregisterPool("A"), KtErr::kNotAllowed);
}

// Tests the memory manager by itself, built directly on the fixture's pools without starting a
// sound system.
class SoundMemory : public KtSoundTest {
protected:
  KtIAllocPool* engine[4] = {};
  void SetUp() override {
    KtSoundTest::SetUp();
    // Pool 0 is the general pool and goes to the manager as a separate argument, so the engine's
    // four are pools 1 to 4.
    for (uint32_t i = 0; i < 4; ++i) engine[i] = poolList[i + 1];
  }
};

TEST_F(SoundMemory, AKitPoolOnAnEngineRecordMustLeaveTheMemoryToTheManager) {
  KtSoundMemoryManager manager(poolList[0], engine);
  uint8_t memory[256];
  EXPECT_EQ(manager.createPool(memory, sizeof(memory), 0, 0, 0), -1);  // record 0, own memory: refused
  // Gets id 0, which shows that the refused call above did not use up the record.
  EXPECT_EQ(manager.createPool(nullptr, 4096, 0, KtSoundKitPoolAttr::kManagerAllocates, 16), 0);
  EXPECT_EQ(manager.createPool(memory, sizeof(memory), 0, 0, 0), -1);  // record 1 now
  EXPECT_EQ(manager.checkPoolId(0), KtSoundKitResult::kSuccess);
  // Record 1 was refused, so its id is as invalid as 20, which was not handed out either.
  EXPECT_EQ(manager.checkPoolId(1), KtSoundKitResult::kInvalidPoolId);
  EXPECT_EQ(manager.checkPoolId(20), KtSoundKitResult::kInvalidPoolId);
  EXPECT_EQ(manager.destroyPool(0), KtSoundKitResult::kSuccess);
  // A second destroy of the same id is reported as a failure, because the record is no longer in
  // use.
  EXPECT_EQ(manager.destroyPool(0), KtSoundKitResult::kFail);
}

TEST_F(SoundMemory, ASlotPoolOfFourBlocksRefusesLargeAndFifthRequests) {
  KtSoundMemoryManager manager(poolList[0], engine);
  for (uint32_t i = 0; i < 4; ++i)  // the engine records first
    ASSERT_EQ(manager.createPool(nullptr, 64, 0, KtSoundKitPoolAttr::kManagerAllocates, 16), static_cast<int32_t>(i));
  alignas(16) uint8_t memory[256];
  // 256 bytes in blocks of 64 make four slots. The caller's own memory is accepted here because
  // the four engine records are already taken and this pool gets id 4.
  const int32_t id = manager.createPool(memory, sizeof(memory), 64, KtSoundKitPoolAttr::kFixedBlocks, 4);
  ASSERT_EQ(id, 4);
  KtCaptureLog log;
  {
    KtErrorScope scope;
    // One byte over the block size is refused as invalid while all four blocks are still free, so
    // the size is judged apart from the free space.
    EXPECT_EQ(manager.allocate(id, 65), nullptr);
    EXPECT_EQ(scope.code, KtErr::kInvalid);
  }
  void* blocks[4];
  for (void*& block : blocks) {
    block = manager.getBlock(id);
    ASSERT_NE(block, nullptr);
  }
  {
    KtErrorScope scope;
    // This size fits a block, but the loop above took all four, so the failure is now kNoMemory.
    EXPECT_EQ(manager.allocate(id, 64), nullptr);
    EXPECT_EQ(scope.code, KtErr::kNoMemory);
  }
  EXPECT_TRUE(log.contains("Invalid allocation size. [request:65][max:64]"));
  EXPECT_TRUE(log.contains("Not enough free memory to allocate"));
  for (void* block : blocks) EXPECT_EQ(manager.free(id, block), KtSoundKitResult::kSuccess);
  EXPECT_EQ(manager.getBlockSize(id), 64u);
  // A slot pool whose memory the manager takes from the general pool, returned when destroyed.
  const int32_t owned = manager.createPool(nullptr, 512, 64, KtSoundKitPoolAttr::kManagerAllocates | KtSoundKitPoolAttr::kFixedBlocks, 16);
  ASSERT_EQ(owned, 5);
  EXPECT_GT(poolList[0]->getUsedSize(), 0u);
  EXPECT_EQ(manager.destroyPool(owned), KtSoundKitResult::kSuccess);
  EXPECT_EQ(manager.destroyPool(id), KtSoundKitResult::kSuccess);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(manager.destroyPool(i), KtSoundKitResult::kSuccess);
  EXPECT_EQ(poolList[0]->getUsedSize(), 0u);
}

// Six failures cover the first attempt and all five retries.
void slowOutput(KtSoundKit& kit) { kit.suspendFailures = 6; }

TEST_F(SoundSystem, ResignActiveRetriesFiveTimesFiveMillisecondsApart) {
  // The hook is needed only while start() creates the kit, and is cleared at once so that other
  // tests get a normal output.
  KtSoundKit::setCreatedHook(&slowOutput);
  KtKitSoundSystem* kitSystem = start();
  KtSoundKit::setCreatedHook(nullptr);
  ASSERT_NE(kitSystem, nullptr);
  const auto begin = std::chrono::steady_clock::now();
  kitSystem->onLifecycleEvent(1);
  const auto elapsed = std::chrono::steady_clock::now() - begin;
  // One attempt plus five retries makes six calls. Five pauses of 5 ms give the 25 ms below, a
  // lower bound only since sleeps may overrun; the caller is blocked for that time.
  EXPECT_EQ(kit()->suspendCalls(), 6u);
  EXPECT_GE(elapsed, std::chrono::milliseconds(25));
  kitSystem->onLifecycleEvent(2);  // background changes are not the output's business
  EXPECT_EQ(kit()->suspendCalls(), 6u);
  kitSystem->onLifecycleEvent(0);
  EXPECT_EQ(kit()->suspendCalls(), 7u);
}

TEST_F(SoundSystem, UpdatesRenderOneKitFrameEach) {
  ASSERT_NE(start(), nullptr);
  EXPECT_EQ(system->update(0.016f), 0);
  EXPECT_EQ(system->update(0.016f), 0);
  // The count is exactly 2, so start-up itself renders nothing and each update adds one frame.
  EXPECT_EQ(kit()->renderCount(), 2u);
  kit()->refuseRender = true;
  EXPECT_EQ(system->update(0.016f), KtErr::kNotAllowed);
}

TEST_F(SoundSystem, AConfigurationWithoutItsRequiredPartsIsInvalid) {
  config.pools = nullptr;
  // Built directly because KtSoundSystem::create() would hide the error behind the do-nothing
  // system.
  KtKitSoundSystem kitSystem(&module.heap);
  EXPECT_EQ(kitSystem.initialise(config), KtErr::kInvalid);
  // After a failed initialise there is nothing to shut down, so terminate is refused.
  EXPECT_EQ(kitSystem.terminate(), KtErr::kNotAllowed);
}
} // namespace
