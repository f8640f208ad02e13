// The audio module: pools and settings, the sound system it makes, and the emitter and listener
// components on game objects.
#include "base/config/kt_config_store.h"
#include "base/app/kt_frame_time.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_hooks.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/text/kt_hash.h"
#include "base/xml/kt_xml_reader.h"
#include "platform/host/kt_sound_kit.h"
#include "support/kt_capture_log.h"
#include "world/audio/kt_audio_components.h"
#include "world/audio/kt_audio_module.h"
#include "world/audio/kt_kit_sound_objects.h"
#include "world/audio/kt_kit_sound_system.h"
#include "world/events/kt_event_component.h"
#include "world/kt_world_fixture.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace {
// Builds a memory map and a config store from XML strings, starts the audio module over them with
// the host kit, and checks both what it made and what it gave back. The pool names listed here go
// into the map through updateMap() and are looked up again by expectPoolsEmpty(), so both work
// from one list. A test loads the map first, then the settings if it needs them, then calls
// initialiseWith(setup()), and reads pool usage only after shutdown(). The component tests add
// templates on top of a running module, drive the built components directly or by dispatched
// events, and read the result from the kit's own state.
const char* const kKitPools[] = {"VYR_AUDIO_GENERAL",        "VYR_AUDIO_STREAM_MANAGER", "VYR_AUDIO_MONITOR_QUEUE",
                                 "VYR_AUDIO_MONITOR",        "VYR_AUDIO_COMMUNICATION",  "VYR_AUDIO_STREAM_IO_HEAP",
                                 "VYR_AUDIO_DEFAULT_HEAP",   "VYR_AUDIO_LE_DEFAULT_HEAP"};

// Naming a kit pool in skip leaves just that pool out of the map, which is how the missing-pool
// test gets its failure. The empty default matches no name, so the full list goes in.
std::string updateMap(const char* skip = "") {
  std::string map = "<memorymap name=\"UPDATE\" align=\"16\">"
                    "<HEAP name=\"VYR_AUDIO_MODULE\" size=\"256K\" shared=\"1\"/>";
  for (const char* name : kKitPools)
    if (std::string(name) != skip) map += std::string("<HEAP name=\"") + name + "\" size=\"256K\" shared=\"1\"/>";
  // A and B serve as bank heaps. PHYS and EMPTY serve as physical bank pools, where EMPTY has size
  // 0 to reach the case of a pool that can hold no child heap.
  map += "<HEAP name=\"A\" size=\"64K\" shared=\"1\"/><HEAP name=\"B\" size=\"64K\" shared=\"1\"/>"
         "<SLOT name=\"PHYS\" size=\"65544\" slotSize=\"65536\"/><PHYSICAL name=\"EMPTY\" size=\"0\"/></memorymap>";
  return map;
}

// Gives each test a folder, a map manager, a config store and a module that is not yet started.
// Tests start and shut down the module themselves, because several of them expect the start to
// fail.
class AudioModule : public KtWorldTest {
protected:
  void SetUp() override {
    // The process id and the test name together keep test processes that run side by side out of
    // each other's folders.
    root = std::filesystem::temp_directory_path() /
           ("kova_audio_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(root / "sound");
    // A small bank file: the four letters and 12 zero bytes, 16 bytes in all. It lies in sound/,
    // so the settings must carry a dataPath of "sound/" for the module to find it.
    std::ofstream(root / "sound/Init.bnk", std::ios::binary) << "BKHD" << std::string(12, '\0');
    ASSERT_EQ(maps.init(nullptr, 0), 0);
    ASSERT_EQ(store.create(&KtMemorySystem::getDefault()), 0);
    (void)defs.registerComponentFactory(&eventFactory, &pool());
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  KtErrorCode loadMap(const std::string& text) {
    // The stream is built on the string's own bytes, so the string has to live until the load
    // returns.
    KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
    KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
    return maps.loadMap(reader, 0, 1);
  }
  KtErrorCode loadConfig(const std::string& values) {
    // The settings are wrapped in the "Audio" set here, so callers pass bare property elements.
    // The text needs a named variable because the stream below points into it.
    const std::string text = "<config><configset name=\"Audio\">" + values + "</configset></config>";
    KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
    KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
    return store.load(reader);
  }
  KtAudioModuleSetup setup() {
    KtAudioModuleSetup s;
    s.maps = &maps;
    s.config = &store;
    s.definitions = &defs;
    // Borrows the characters of root, so the setup is good only while root exists unchanged.
    s.resourcesFolder = root.c_str();
    s.kitName = "host";
    return s;
  }
  // The cast is valid only while the module runs the kit system. With the do-nothing system, or
  // after shutdown when getSoundSystem() is null, it must not be called.
  KtSoundKit* kit() { return static_cast<KtKitSoundSystem*>(module.getSoundSystem())->kit(); }
  // Every pool of the map holds nothing.
  void expectPoolsEmpty() {
    // The result of findPool() is used without a null check, so this works only after a map with
    // every kit pool was loaded. It belongs after shutdown(), since a running module still holds
    // memory in these pools.
    for (const char* name : kKitPools) EXPECT_EQ(maps.findPool("UPDATE", name)->getUsedSize(), 0u) << name;
    EXPECT_EQ(maps.findPool("UPDATE", "VYR_AUDIO_MODULE")->getUsedSize(), 0u);
    EXPECT_EQ(maps.findPool("UPDATE", "PHYS")->getUsedSize(), 0u);
  }

  std::filesystem::path root;
  KtMemoryMapManager maps;
  KtConfigStore store;
  KtGameComponentFactoryOf<KtEventComponent> eventFactory;
  // Declared last, so it is destroyed first, while the map manager and the store it was given
  // pointers to still exist.
  KtAudioModule module;
};

// The splitter fills a caller's array of 64-byte names and returns how many it wrote.
TEST(AudioModulePools, ListsAreTrimmedAndCutAtTen) {
  char names[KtAudioModule::kMaxBankPools][64];
  // Splitting at the commas gives " A ", " " and " B". Trimming turns the middle one into nothing
  // and it is dropped, so B lands at index 1 without a gap.
  ASSERT_EQ(KtAudioModule::splitPoolList(" A , , B", names, KtAudioModule::kMaxBankPools), 2u);
  EXPECT_STREQ(names[0], "A");
  EXPECT_STREQ(names[1], "B");
  // Twelve names go in and ten are kept, a to j. The surplus is cut off quietly: the return value
  // is the number kept, not the number found.
  EXPECT_EQ(KtAudioModule::splitPoolList("a,b,c,d,e,f,g,h,i,j,k,l", names, KtAudioModule::kMaxBankPools), 10u);
  EXPECT_STREQ(names[9], "j");
  EXPECT_EQ(KtAudioModule::splitPoolList("", names, KtAudioModule::kMaxBankPools), 0u);
  // Tabs and line breaks are trimmed like spaces, so a list of nothing but those and commas is
  // empty.
  EXPECT_EQ(KtAudioModule::splitPoolList("\t,\n", names, KtAudioModule::kMaxBankPools), 0u);
}

// The pool hooks are plain functions without an object behind them, so their counts have to live
// at namespace scope.
int g_childPoolsCreated = 0;
int g_childPoolsDestroyed = 0;
void onChildCreated(KtIAllocPool*, KtIAllocPool*) { ++g_childPoolsCreated; }
void onChildDestroyed(KtIAllocPool*, KtIAllocPool*) { ++g_childPoolsDestroyed; }

TEST_F(AudioModule, StartsTheKitOverItsPoolsAndGivesThemBackAtShutdown) {
  ASSERT_EQ(loadMap(updateMap()), 0);
  ASSERT_EQ(loadConfig("<property name=\"dataPath\" value=\"sound/\"/>"
                       "<property name=\"bankHeapPools\" value=\" A , , B\"/>"
                       "<property name=\"bankPhysicalPools\" value=\"PHYS, EMPTY\"/>"),
            0);
  // Installed before the module starts, since the child heap is created during initialiseWith()
  // and would otherwise go uncounted.
  KtPoolHooks::install(KtPoolHooks::Hook::fromFunction(&onChildCreated), KtPoolHooks::Hook::fromFunction(&onChildDestroyed));
  g_childPoolsCreated = g_childPoolsDestroyed = 0;
  ASSERT_EQ(module.initialiseWith(setup()), 0);
  ASSERT_TRUE(module.getSoundSystem()->isKit());
  // The base path is the resources folder, a slash, and the dataPath setting with its own closing
  // slash.
  EXPECT_EQ(static_cast<KtKitSoundSystem*>(module.getSoundSystem())->fileHook()->getBasePath(),
            root.string() + "/sound/");
  // Nothing in the test loads this bank, so the module's start must have done it.
  EXPECT_TRUE(module.getSoundSystem()->isBankLoadedByName("Init"));
  EXPECT_EQ(kit()->sampleRate(), KtAudioModule::kSampleRate);
  EXPECT_EQ(module.getBankHeapPoolCount(), 2u);
  // EMPTY still counts. The pool count and the child heap entries run in parallel, so an index
  // with a pool behind it may have a null child heap.
  EXPECT_EQ(module.getBankPhysicalPoolCount(), 2u);
  ASSERT_NE(module.getBankChildHeap(0), nullptr);
  // The child heap takes its parent's name with "_CHILD" added, and it is found under that name in
  // the memory manager below.
  EXPECT_STREQ(module.getBankChildHeap(0)->getName(), "PHYS_CHILD");
  EXPECT_EQ(module.getBankChildHeap(1), nullptr);  // capacity 0: an empty entry
  // Two physical pools but one child heap: PHYS gets one and EMPTY does not.
  EXPECT_EQ(g_childPoolsCreated, 1);
  KtSoundMemoryManager* manager = module.getSoundSystem()->getMemoryManager();
  // Bank pools are expected at ids from 4 up, so a lower result means that the name was not
  // registered as a bank pool.
  EXPECT_GE(manager->findPoolByName("A"), 4);
  EXPECT_GE(manager->findPoolByName("B"), 4);
  const int32_t child = manager->findPoolByName("PHYS_CHILD");
  // This has to be an ASSERT, because the id is used as the index for record() on the next lines.
  ASSERT_GE(child, 4);
  // Memory from the physical child heap is handed out on 2048-byte boundaries and marked as
  // physical for the kit.
  EXPECT_EQ(manager->record(child).allocAlign, 2048u);
  EXPECT_EQ(manager->record(child).attributes, KtSoundKitPoolAttr::kPhysical);

  KtFrameTime time{};
  time.realDelta = 0.016;
  EXPECT_EQ(module.updateStep(time), 0);
  // One update step leads to exactly one render of the kit.
  EXPECT_EQ(kit()->renderCount(), 1u);
  // The remaining checks depend on this order: shutdown destroys the child heap, which the hook
  // counts, and only then are the hooks removed and the pools measured.
  EXPECT_EQ(module.shutdown(), 0);
  EXPECT_EQ(module.getSoundSystem(), nullptr);
  EXPECT_EQ(g_childPoolsDestroyed, 1);
  // The hooks outlive the test, so empty ones are put back to stop later tests from running into
  // these counters.
  KtPoolHooks::install(KtPoolHooks::Hook{}, KtPoolHooks::Hook{});
  expectPoolsEmpty();
}

// Only the tier differs from the usual setup, which gives kSampleRate in the test before. No bank
// pools are configured here either, so those lists are optional.
TEST_F(AudioModule, TheLowestTierTakesTheLowerSampleRate) {
  ASSERT_EQ(loadMap(updateMap()), 0);
  ASSERT_EQ(loadConfig("<property name=\"dataPath\" value=\"sound/\"/>"), 0);
  KtAudioModuleSetup s = setup();
  s.performanceTier = 0;
  ASSERT_EQ(module.initialiseWith(s), 0);
  EXPECT_EQ(kit()->sampleRate(), KtAudioModule::kLowTierSampleRate);
  EXPECT_EQ(module.shutdown(), 0);
  expectPoolsEmpty();
}

// Each pass works on its own map manager and module, which leaves the members untouched for the
// last part of the test.
TEST_F(AudioModule, AMissingPoolGives14AndReleasesWhatWasFound) {
  // The first and the last name of kKitPools, one from either end of the list.
  const char* missing[] = {"VYR_AUDIO_GENERAL", "VYR_AUDIO_LE_DEFAULT_HEAP"};
  for (const char* pool : missing) {
    KtMemoryMapManager local;
    ASSERT_EQ(local.init(nullptr, 0), 0);
    const std::string text = updateMap(pool);
    KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
    KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
    ASSERT_EQ(local.loadMap(reader, 0, 1), 0);
    // Declared after the map manager so that it is destroyed before it.
    KtAudioModule failing;
    KtAudioModuleSetup s = setup();
    s.maps = &local;
    // Capturing begins after the map was loaded, so the pool's name can't come from messages of
    // the load itself.
    KtCaptureLog log;
    EXPECT_EQ(failing.initialiseWith(s), KtErr::kMissingObject) << pool;
    EXPECT_TRUE(log.contains(pool)) << log.text();
    EXPECT_EQ(failing.getSoundSystem(), nullptr);
  }
  ASSERT_EQ(loadMap(updateMap()), 0);
  // A exists in the map and NOPE does not. The start fails at the second name, and the count must
  // be back at 0 rather than stay at 1 for the pool already found.
  ASSERT_EQ(loadConfig("<property name=\"bankHeapPools\" value=\"A, NOPE\"/>"), 0);
  EXPECT_EQ(module.initialiseWith(setup()), KtErr::kMissingObject);
  EXPECT_EQ(module.getBankHeapPoolCount(), 0u);
}

// A kit that can't start is no error for the module: it returns 0 and carries on with a system
// whose isKit() is false. Updates and shutdown must work the same way there, so callers need no
// special case.
TEST_F(AudioModule, WithoutAStartableKitTheModuleRunsTheDoNothingSystem) {
  ASSERT_EQ(loadMap(updateMap()), 0);
  KtAudioModuleSetup s = setup();
  s.kitName = "null";
  ASSERT_EQ(module.initialiseWith(s), 0);
  EXPECT_FALSE(module.getSoundSystem()->isKit());
  KtFrameTime time{};
  EXPECT_EQ(module.updateStep(time), 0);
  EXPECT_EQ(module.shutdown(), 0);
  expectPoolsEmpty();
}

// The order of the components matters, since the tests take them by index: in Speaker, child 0 is
// the event component and child 1 the emitter. Only the third event has a value, which leaves the
// first one for the refusal case.
const char* const kTemplates = R"(<templates count="2">
  <template name="Speaker">
    <components size="3">
      <component name="root" type="WorldObject">
        <component name="events" type="Event"/>
        <component name="emitter" type="AudioEmitter"/>
      </component>
    </components>
    <defaults>
      <values name="emitter"><value name="audio.event.03" type="uint32" value="1234"/></values>
    </defaults>
  </template>
  <template name="Ears">
    <components size="2">
      <component name="root" type="WorldObject">
        <component name="ears" type="AudioListener"/>
      </component>
    </components>
    <defaults>
      <values name="ears"><value name="Listener" type="uint32" value="0"/>
        <value name="AltListener" type="uint32" value="1"/></values>
    </defaults>
  </template>
</templates>)";

// Starts the module in SetUp and keeps the built hierarchies, so a test only has to build and
// look. The templates are read last, once the module has been started with the same definitions.
class AudioComponents : public AudioModule {
protected:
  void SetUp() override {
    AudioModule::SetUp();
    ASSERT_EQ(loadMap(updateMap()), 0);
    ASSERT_EQ(loadConfig("<property name=\"dataPath\" value=\"sound/\"/>"), 0);
    ASSERT_EQ(module.initialiseWith(setup()), 0);
    ASSERT_TRUE(module.getSoundSystem()->isKit());
    ASSERT_EQ(readTemplates(kTemplates), 0);
  }
  void TearDown() override {
    // Instances go before the module, because their components still hold objects of its sound
    // system. Only then can the pools be expected to be empty.
    for (KtGameComponentHierarchy* root : roots) EXPECT_EQ(defs.destroyInstance(root), 0);
    EXPECT_EQ(module.shutdown(), 0);
    expectPoolsEmpty();
    AudioModule::TearDown();
  }
  KtGameComponentHierarchy* build(const char* tmpl, const std::string& overrides = "") {
    KtGameComponentHierarchy* root = nullptr;
    const KtErrorCode code = defs.createInstance(*makeDefinition("obj", tmpl, 1, overrides), root);
    // Only a successful build is kept for TearDown. After a failed one the caller gets null and
    // finds the reason in lastCode.
    if (code == 0) roots.push_back(root);
    lastCode = code;
    return root;
  }
  KtErrorCode lastCode = 0;
  std::vector<KtGameComponentHierarchy*> roots;
};

TEST_F(AudioComponents, TheEmitterPostsItsTemplatesEventsAndStopsOnStopAll) {
  KtGameComponentHierarchy* root = build("Speaker");
  ASSERT_NE(root, nullptr);
  auto* events = static_cast<KtEventComponent*>(root->children[0]);
  auto* emitter = static_cast<KtAudioEmitterComponent*>(root->children[1]);
  ASSERT_EQ(root->activate(), 0);
  EXPECT_EQ(events->getListenerCount(), 21u);
  // Events are dispatched by the hash of their name, so the constant in the component must match
  // the hash of this string.
  EXPECT_EQ(KtHash::djb2("audio.stopAll"), KtAudioEmitterComponent::kStopAllEvent);
  // Event names count from 01 and the array from 0, so "audio.event.03" sits at index 2.
  EXPECT_EQ(emitter->eventIds[2], 1234u);
  const uint64_t id = static_cast<KtKitSoundObject*>(emitter->soundObject)->id();
  // The sound object carries the name of the game object, here the "obj" that build() passes.
  EXPECT_STREQ(kit()->objectState(id).name, "obj");
  (void)events->dispatch(KtHash::djb2("audio.event.03"), nullptr);
  EXPECT_EQ(kit()->objectState(id).postCount, 1u);
  EXPECT_EQ(kit()->objectState(id).playingCount, 1u);
  {
    KtCaptureLog log;
    (void)events->dispatch(KtHash::djb2("audio.event.01"), nullptr);  // no event in the template: event 0, refused
    EXPECT_TRUE(log.contains("not posted")) << log.text();
  }
  // The refused event did not reach the kit, so the count is still that of the first dispatch.
  EXPECT_EQ(kit()->objectState(id).postCount, 1u);
  (void)events->dispatch(KtAudioEmitterComponent::kStopAllEvent, nullptr);
  EXPECT_EQ(kit()->objectState(id).playingCount, 0u);
  KtMatrix4 transform;
  // The fourth column holds the position. Its x of 1 arrives in the kit as -1.
  transform.col[3] = {1, 2, 3, 1};
  static_cast<KtITransformListener*>(emitter->getInterface(&KtITransformListener::s_typeInfo))
      ->onTransformChanged(transform);
  EXPECT_EQ(kit()->objectState(id).position.position.x, -1.0f);
}

// The emitter needs an event component beside it to listen to. Without one, creating the whole
// object fails, not just the emitter.
TEST_F(AudioComponents, AnEmitterWithoutAnEventComponentFails) {
  const char* const lonely = R"(<templates count="1"><template name="Lonely"><components size="2">
    <component name="root" type="WorldObject"><component name="emitter" type="AudioEmitter"/></component>
    </components></template></templates>)";
  ASSERT_EQ(readTemplates(lonely), 0);
  EXPECT_EQ(build("Lonely"), nullptr);
  EXPECT_EQ(lastCode, KtErr::kNotFound);
}

// The template gives listener 0 as the main one and 1 as the alternative, so the test can tell by
// index which of them a transform reached.
TEST_F(AudioComponents, TheListenerParksItsListenerWhenTheAltOneTakesOver) {
  KtGameComponentHierarchy* root = build("Ears");
  ASSERT_NE(root, nullptr);
  auto* ears = static_cast<KtAudioListenerComponent*>(root->children[0]);
  KtMatrix4 transform;
  transform.col[3] = {4, 5, 6, 1};
  ears->onTransformChanged(transform);
  EXPECT_EQ(kit()->listenerPosition(0).position.x, -4.0f);
  // Switching moves listener 0 far away at once, without waiting for the next transform.
  ears->useAltListener();
  EXPECT_EQ(kit()->listenerPosition(0).position.x, 1000.0f);  // (-1000, -1000, -1000) with x negated
  EXPECT_EQ(kit()->listenerPosition(0).position.y, -1000.0f);
  EXPECT_EQ(kit()->listenerPosition(0).position.z, -1000.0f);
  ears->onTransformChanged(transform);
  // The same transform now goes to listener 1, while listener 0 stays where it was parked.
  EXPECT_EQ(kit()->listenerPosition(1).position.x, -4.0f);
  EXPECT_EQ(kit()->listenerPosition(0).position.z, -1000.0f);
  // Flipped: half a turn about Z, so X and Y turn round and Z stays.
  ears->flipped = 1;
  ears->onTransformChanged(transform);
  EXPECT_EQ(kit()->listenerPosition(1).top.y, -1.0f);
  EXPECT_EQ(kit()->listenerPosition(1).front.z, -1.0f);
  // The flip turns the axes only. The position is the same as before it.
  EXPECT_EQ(kit()->listenerPosition(1).position.x, -4.0f);
}

// The listener camera hands the camera's current state to its sibling listener each update.
TEST_F(AudioComponents, TheListenerCameraMovesTheListenerWithTheCameraState) {
  const char* const cameraEars = R"(<templates count="2"><template name="CameraEars"><components size="3">
    <component name="root" type="WorldObject"><component name="ears" type="AudioListener"/>
    <component name="follow" type="AudioLstnrCam"/></component></components>
    <defaults><values name="ears"><value name="Listener" type="uint32" value="0"/>
    <value name="AltListener" type="uint32" value="1"/></values></defaults></template>
    <template name="DeafCamera"><components size="2">
    <component name="root" type="WorldObject"><component name="follow" type="AudioLstnrCam"/></component>
    </components></template></templates>)";
  ASSERT_EQ(readTemplates(cameraEars), 0);
  KtGameComponentHierarchy* root = build("CameraEars");
  ASSERT_NE(root, nullptr);
  auto* follow = static_cast<KtAudioListenerCameraComponent*>(root->children[1]);
  KtCameraState state;
  state.position = {4, 5, 6, 1};
  // The real part comes last, so this is the rotation that turns nothing.
  state.rotation = {0, 0, 0, 1};
  EXPECT_EQ(follow->update(0.016, state), 0);
  EXPECT_EQ(kit()->listenerPosition(0).position.x, -4.0f);  // the kit's X runs the other way
  EXPECT_EQ(kit()->listenerPosition(0).position.y, 5.0f);
  EXPECT_EQ(kit()->listenerPosition(0).position.z, 6.0f);
  EXPECT_EQ(state.position.x, 4.0f) << "the state is only read";
  const float frontZ = kit()->listenerPosition(0).front.z;
  // Only the length is fixed here, not the sign. The check after the turn compares with this
  // value, so it holds whichever way the camera looks along Z.
  EXPECT_EQ(std::fabs(frontZ), 1.0f);
  // Half a turn about Y: the listener faces the other way along Z.
  state.rotation = {0, 1, 0, 0};
  EXPECT_EQ(follow->update(0.016, state), 0);
  EXPECT_EQ(kit()->listenerPosition(0).front.z, -frontZ);

  // The camera component has no listener beside it to move, so creation fails as it does for an
  // emitter without events.
  EXPECT_EQ(build("DeafCamera"), nullptr);
  EXPECT_EQ(lastCode, KtErr::kNotFound);
}

// Two different failures: a listener number that leads to no listener, and a value that is absent
// altogether.
TEST_F(AudioComponents, ListenerPropertiesAreRequired) {
  struct Case {
    const char* overrides;
    KtErrorCode code;
  } cases[] = {
      {R"(<value name="Listener" type="uint32" value="9"/>)", KtErr::kMissingObject},
  };
  for (const Case& c : cases) {
    // The override replaces only Listener. AltListener keeps its template value of 1, so the
    // failure comes from the 9.
    const std::string overrides = std::string("<values name=\"ears\">") + c.overrides + "</values>";
    EXPECT_EQ(build("Ears", overrides), nullptr);
    EXPECT_EQ(lastCode, c.code);
  }
  // This template has no defaults, so the listener finds no number to read and reports a different
  // code from the one above.
  const char* const bare = R"(<templates count="1"><template name="Bare"><components size="2">
    <component name="root" type="WorldObject"><component name="ears" type="AudioListener"/></component>
    </components></template></templates>)";
  ASSERT_EQ(readTemplates(bare), 0);
  EXPECT_EQ(build("Bare"), nullptr);
  EXPECT_EQ(lastCode, KtErr::kBadNumber);
}
} // namespace
