// The world lifetime over a scripted host and bundle loader: states and codes of start, stop,
// save and load, the present world stopped first, delegates, and save files on disk.
#include "kt_fake_bundle_loader.h"
#include "kt_world_objects_fixture.h"

#include "base/app/kt_frame_time.h"
#include "base/core/kt_path.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/io/kt_memory_write_stream.h"
#include "base/messaging/kt_message_target.h"
#include "base/messaging/kt_object_directory.h"
#include "storage/archive/kt_archive_reader.h"
#include "storage/archive/kt_archive_tag.h"
#include "storage/archive/kt_archive_writer.h"
#include "world/loading/kt_asset_group_directory.h"
#include "world/kt_component_init_context.h"
#include "world/loading/kt_event_module_base.h"
#include "world/loading/kt_game_object_instances_asset.h"
#include "world/loading/kt_input_module_base.h"
#include "world/loading/kt_world_lifetime.h"
#include "world/loading/kt_world_object_control_module.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {
// The input module's part of a save, as a world without input components writes it.
class EmptyInputState : public KtInputModuleBase {
public:
  // Writes a chunk with a tag and no content. The tag alone lets a test find the input part in the
  // file and gives restoreState something to step over.
  KtErrorCode storeState(KtArchiveWriter& out) override {
    if (KtErrorCode code = out.beginChunk(ktArchiveTag("inpt"))) return code;
    return out.endChunk(ktArchiveTag("inpt"));
  }
  // Mirrors storeState call for call with the same tag; a chunk written but not read back would
  // leave the reader in front of the wrong data.
  KtErrorCode restoreState(KtArchiveReader& in) override {
    if (KtErrorCode code = in.beginChunk(ktArchiveTag("inpt"))) return code;
    return in.endChunk(ktArchiveTag("inpt"));
  }
  KtInputSystem* getInputSystem() const override { return nullptr; }
};

// Groups by name: "track" has two bundles; everything else is unknown (2).
class Host : public KtWorldLifetimeHost {
public:
  // Borrows the set that the lifetime also gets as its manual service, so what the host loads is
  // what the lifetime sees loading.
  explicit Host(KtBundleSet* manual) : manual(manual) {}
  KtErrorCode loadAssetGroup(const char* name, KtAsyncRequestList* requests) override {
    // Recorded before the name is checked, so a refused group shows in the calls as well.
    calls.push_back(std::string("load ") + name);
    if (std::string(name) != "track") return KtError::setLast(KtErr::kNotFound);
    const char* names[] = {"track_a", "track_b"};
    // Passes the caller's request list on, so the caller can wait for both loads.
    return manual->loadBatch(names, 2, requests);
  }
  KtErrorCode unloadAssetGroup(const char* name, KtAsyncRequestList* requests) override {
    calls.push_back(std::string("unload ") + name);
    if (std::string(name) != "track") return KtError::setLast(KtErr::kNotFound);
    // The same two names as in loadAssetGroup: each reference taken there is given back here,
    // which lets the set end up empty after a stop.
    const char* names[] = {"track_a", "track_b"};
    return manual->unloadBatch(names, 2, requests);
  }
  void setStreamingEnabled(bool enabled) override { calls.push_back(enabled ? "streaming on" : "streaming off"); }
  bool isSuspended() const override { return suspended; }

  KtBundleSet* manual;
  std::vector<std::string> calls;
  bool suspended = false;
};

// Collects every code that a callback delivers. Comparing the whole list checks the number of
// calls along with their values, so a callback that runs twice fails the test.
struct Heard {
  std::vector<KtErrorCode> codes;
  void on(KtErrorCode code) { codes.push_back(code); }
  // The callback keeps a pointer to this object, so a Heard must stay where it is and live until
  // the operation has ended.
  KtWorldLoadedCallback callback() { return KtWorldLoadedCallback::fromMember(this, &Heard::on); }
};

// Has no frame loop of its own: a test drives time through frame(), which finishes the loader's
// work, updates the bundle set and then advances the lifetime.
class WorldLifetime : public KtWorldObjectsTest {
protected:
  WorldLifetime() {
    // A writable array, because mkdtemp replaces the six X characters in place. Every fixture gets
    // a fresh folder, so save files do not meet between tests.
    char folder[] = "/tmp/kova_lifetime_XXXXXX";
    documents = mkdtemp(folder);
    // The folder is a setting of the whole process. Tests hand bare file names to the lifetime and
    // look for the result below documents.
    EXPECT_EQ(KtPath::setDocumentsFolder(documents.c_str()), 0);
    KtWorldLifetime::Services services;
    services.manual = &manual;
    services.worldObjects = &module;
    services.host = &host;
    services.input = &input;
    services.events = &events;
    lifetime = std::make_unique<KtWorldLifetime>(&heap(), services);
  }
  // The Heard members are declared after lifetime and would be destroyed before it. The explicit
  // reset ends the lifetime while the targets of its callbacks still exist, and before its folder
  // is removed.
  ~WorldLifetime() override {
    lifetime.reset();
    (void)std::system(("rm -rf " + documents).c_str());
  }
  // Frames until the state is reached (loads completed each frame), at most limit.
  void runUntil(uint32_t state, uint32_t limit = 20) {
    // An ASSERT here returns from runUntil alone; the calling test goes on after a failure.
    for (uint32_t i = 0; i < limit && lifetime->getState() != state; ++i) frame();
    ASSERT_EQ(lifetime->getState(), state);
  }
  void frame(double dt = 0.016) {
    // The storage system keeps an asset while anyone holds it: the world's bundles do not
    // unload while an object spawned from them lives.
    loader.completeAll(0, spawner != nullptr && spawner->getSpawnedCount() != 0 ? "load" : "");
    // The set takes in the finished requests before the lifetime looks at them. In the other order
    // the lifetime would learn of them a frame later.
    manual.update();
    (void)lifetime->update(dt);
  }
  void startTrack() {
    ASSERT_EQ(lifetime->start("track", manualDone.callback(), streamingDone.callback()), 0);
    runUntil(KtWorldLifetime::kPresent);
    // Expects exactly one code, so manualDone must be empty on entry: a test that calls this again
    // has to clear it first.
    ASSERT_EQ(manualDone.codes, std::vector<KtErrorCode>{0});
  }

  std::string documents;
  // The order of the members counts: the set points at the loader, the host at the set and the
  // lifetime at all of them, so each is declared after what it uses and destroyed before it.
  KtFakeBundleLoader loader;
  KtBundleSet manual{&heap(), &loader};
  Host host{&manual};
  EmptyInputState input;
  KtEventModuleBase events;
  std::unique_ptr<KtWorldLifetime> lifetime;
  // Null in this fixture, which lets frame() finish unloads too. The derived fixture sets it to
  // make unloads wait for spawned objects.
  KtWorldObjectControlModule* spawner = nullptr;
  Heard manualDone, streamingDone, stopped;
};

// Objects spawned at run time, which no asset of the world owns.
class WorldLifetimeWithSpawns : public WorldLifetime {
protected:
  WorldLifetimeWithSpawns() {
    (void)KtObjectDirectory::init(&heap(), &heap());
    target = std::make_unique<KtMessageTarget>(&heap(), &heap(), "WorldMessages");
    EXPECT_EQ(control.initialiseWith(&heap(), &module, nullptr, nullptr, nullptr), 0);
    // From here on frame() asks this module whether a spawned object is still alive.
    spawner = &control;
    // Replaces the lifetime that the base constructor made: the new one also gets the object
    // control module, as its last service.
    lifetime = std::make_unique<KtWorldLifetime>(
        &heap(), KtWorldLifetime::Services{&manual, nullptr, &module, &host, &input, &events, &control});
  }
  // The lifetime belongs to the base class and would outlive control, a member of this class to
  // which it points. It is therefore ended here, before control is shut down.
  ~WorldLifetimeWithSpawns() override {
    lifetime.reset();
    (void)control.shutdown();
  }
  std::unique_ptr<KtMessageTarget> target;
  KtWorldObjectControlModule control;
};

TEST_F(WorldLifetimeWithSpawns, AWorldWithSpawnedObjectsStopsAndCallsBack) {
  // The first two rows end in a plain stop; the third lets the start of the next world do the
  // stopping. That row leaves a world running and so must stay last, as startTrack expects to
  // begin without one.
  const struct {
    const char* name;
    bool beforeStop;  // else spawned while the stop waits on the world's unload
    bool byStart;     // stopped by the start of the next world
  } cases[] = {{"spawned before the stop", true, false},
               {"spawned while the stop waits", false, false},
               {"spawned before the next world starts", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startTrack();
    // An object with a fixed id that was not made through the spawner, so the stop has to remove
    // both kinds.
    make("kart", 1);
    KtWorldObjectHandle spawned = nullptr;
    if (c.beforeStop) {
      ASSERT_EQ(control.spawnInstance("Plain", spawned, nullptr), 0);
    }
    Heard started, done;
    if (c.byStart) ASSERT_EQ(lifetime->start("track", started.callback(), {}), 0);
    else ASSERT_EQ(lifetime->stop(done.callback()), 0);
    // One frame into the stop. In the second row the object is spawned after this, so a stop that
    // destroys spawned objects just once at its beginning would miss it.
    frame();
    if (!c.beforeStop) {
      ASSERT_EQ(control.spawnInstance("Plain", spawned, nullptr), 0);
    }
    // While a spawned object lives, frame() holds the unloads back. The operation can therefore
    // end within the limit only if it destroys the spawned objects itself.
    for (int i = 0; i < 20 && (c.byStart ? started : done).codes.empty(); ++i) frame();
    EXPECT_EQ((c.byStart ? started : done).codes, std::vector<KtErrorCode>{0});
    EXPECT_EQ(control.getSpawnedCount(), 0u);
    EXPECT_EQ(module.findById(idOf(1)), nullptr) << "the world's own objects went too";
    if (c.byStart) continue;
    EXPECT_EQ(lifetime->getState(), KtWorldLifetime::kNoWorld);
    // The next row calls startTrack again, which compares the whole list with a single 0.
    manualDone.codes.clear();
  }
}

// A global bundle's instances stay loaded through a world's stop: its objects, destroyed with
// every other, come back with the next world, and its followed handles stay true.
TEST_F(WorldLifetimeWithSpawns, AGlobalBundlesObjectsComeBackWithTheNextWorld) {
  // The flow of this test: a global asset is spawned, then the world is started over, stopped,
  // started, saved and loaded twice, and at last the asset is unplugged. After each step the
  // asset's spawned list must agree with the live objects.
  startTrack();
  std::string xml = "<instances count=\"2\" autoSpawn=\"true\">";
  for (const char* name : {"1", "2"})
    xml += std::string("<instance name=\"grid_") + name + "\" template=\"Plain\" uniqueid=\"" + std::string(31, '0') +
           name + "\"><overrides/></instance>";
  xml += "</instances>";
  // The buffer points into xml, so the string has to stay unchanged while the asset is created
  // from it.
  KtDSTDataBuffer buffer{xml.data(), static_cast<uint32_t>(xml.size())};
  KtAssetGuid guid;
  KtGameObjectInstancesAssetFactory* factory = control.getInstancesFactory();
  auto* global = static_cast<KtGameObjectInstancesAsset*>(factory->createAsset(&buffer, nullptr, &guid, nullptr));
  ASSERT_NE(global, nullptr);
  ASSERT_EQ(global->instances.getCount(), 2u);
  // The objects of the asset are looked at after the "WorldMessages" queue has been worked off,
  // which is why runUntilHeard does the same after each frame.
  target->processMessages();
  ASSERT_EQ(global->spawned.count(), 2u);
  // A copy and not a reference: the asset is destroyed further down, and the last check still
  // needs the id.
  const KtWorldObjectId first = global->instances.getDefinition(0)->id;
  // With equal ids a lookup could find one object for both definitions, and the checks below would
  // prove less.
  ASSERT_NE(first, global->instances.getDefinition(1)->id);
  // Looks each object up by its id and compares it with the handle that the asset follows. A
  // handle left over from a destroyed object fails here even if the count is right.
  const auto objectsMatch = [&] {
    for (uint32_t i = 0; i < 2; ++i) {
      const KtWorldObjectHandle object = module.findById(global->instances.getDefinition(i)->id);
      EXPECT_NE(object, nullptr) << global->instances.getDefinition(i)->name;
      EXPECT_EQ(global->spawned[i], object) << "the followed handle is the live object";
    }
  };
  const auto runUntilHeard = [&](Heard& heard) {
    // Like the plain loop over frame(), but it also works the message queue off, without which the
    // global objects would not be made again.
    for (int i = 0; i < 20 && heard.codes.empty(); ++i) {
      frame();
      target->processMessages();
    }
    ASSERT_EQ(heard.codes, std::vector<KtErrorCode>{0});
    // The first callback comes before the streaming phase is over. Running on to kPresent lets the
    // next operation start from a settled state instead of being refused as busy; after a stop
    // there is nothing to wait for.
    if (lifetime->getState() != KtWorldLifetime::kNoWorld) runUntil(KtWorldLifetime::kPresent);
  };

  Heard started;
  // A world is present, so this start stops it first. That destroys the global objects along with
  // the rest, and the new world brings them back.
  ASSERT_EQ(lifetime->start("track", started.callback(), {}), 0);
  runUntilHeard(started);
  ASSERT_EQ(global->spawned.count(), 2u) << "made again once, never twice";
  objectsMatch();

  // Stopped with no world after it: gone and unfollowed, so its unload is not kept waiting.
  ASSERT_EQ(lifetime->stop(stopped.callback()), 0);
  runUntilHeard(stopped);
  EXPECT_EQ(module.findById(first), nullptr);
  // After a stop the list is emptied, not left with handles to destroyed objects.
  EXPECT_TRUE(global->spawned.isEmpty());
  Heard again;
  ASSERT_EQ(lifetime->start("track", again.callback(), {}), 0);
  runUntilHeard(again);
  ASSERT_EQ(global->spawned.count(), 2u);
  objectsMatch();

  // Loaded from a save, into the present world and into none: the save's objects find the
  // global bundle's made again, so the load succeeds and they are followed.
  ASSERT_EQ(lifetime->saveToFile("global.sav"), 0);
  // The first pass loads over the present world, the second after a stop. The same file is used
  // twice, so a load leaves it usable.
  for (bool stopFirst : {false, true}) {
    if (stopFirst) {
      Heard gone;
      ASSERT_EQ(lifetime->stop(gone.callback()), 0);
      runUntilHeard(gone);
    }
    Heard loaded;
    ASSERT_EQ(lifetime->loadFromFile("global.sav", loaded.callback(), {}), 0);
    runUntilHeard(loaded);
    // The save holds these objects and the global asset makes them too. Both must meet in the same
    // two objects, not fail as duplicates or leave four handles.
    ASSERT_EQ(global->spawned.count(), 2u) << stopFirst;
    objectsMatch();
  }

  // Unloaded, its objects go for good and the asset is let go.
  factory->unplugAsset(global, nullptr);
  // Unplugging does not finish at once: the queue is worked off and one update step runs before
  // the unplugged count is 0, and the asset is destroyed after that.
  target->processMessages();
  ASSERT_EQ(control.updateStep(KtFrameTime{}), 0);
  EXPECT_EQ(factory->getUnpluggedCount(), 0u);
  EXPECT_EQ(module.findById(first), nullptr);
  factory->destroyAsset(global, nullptr);
  Heard last;
  // One more start, because a world's start is the moment at which the objects of a global asset
  // would be made again.
  ASSERT_EQ(lifetime->start("track", last.callback(), {}), 0);
  runUntilHeard(last);
  EXPECT_EQ(module.findById(first), nullptr) << "an unloaded bundle's objects do not come back";
}

TEST_F(WorldLifetime, StartLoadsTheWorldsGroupAndCallsManualDoneAfterTwoQuietUpdates) {
  ASSERT_EQ(lifetime->start("track", manualDone.callback(), streamingDone.callback()), 0);
  EXPECT_EQ(lifetime->getState(), KtWorldLifetime::kStarting);
  uint32_t frames = 0;
  // The loop ends at the callback or after 20 frames, so a missing callback fails the check below
  // instead of hanging.
  while (manualDone.codes.empty() && frames < 20) {
    frame();
    ++frames;
  }
  EXPECT_EQ(manualDone.codes, std::vector<KtErrorCode>{0});
  // The group is asked for first, and streaming goes on afterwards.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"load track", "streaming on"}));
  // The world counts as present as soon as the manual part is done, while the streaming callback
  // and the state kPresent are checked a frame later.
  EXPECT_TRUE(lifetime->isWorldPresent());
  frame();
  EXPECT_EQ(streamingDone.codes, std::vector<KtErrorCode>{0});
  EXPECT_EQ(lifetime->getState(), KtWorldLifetime::kPresent);
}

TEST_F(WorldLifetime, BusyStatesAndMissingWorldsAnswerTheirCodes) {
  Heard busy;
  // Empty callbacks are allowed; an operation runs the same without anyone to tell.
  ASSERT_EQ(lifetime->start("track", {}, {}), 0);
  // A refused start delivers its code three ways at once: as the return value and through both
  // callbacks. A caller that acts on all of them handles one refusal several times.
  EXPECT_EQ(lifetime->start("track", busy.callback(), busy.callback()), KtErr::kBusy);
  EXPECT_EQ(busy.codes, (std::vector<KtErrorCode>{KtErr::kBusy, KtErr::kBusy}));
  EXPECT_EQ(lifetime->saveToFile("early.sav"), KtErr::kNotAllowed) << "saving during a start writes nothing";
  EXPECT_FALSE(std::ifstream(documents + "/early.sav").good());
  Heard noWorld;
  // A second lifetime on the same services, needed because the first is in the middle of a start
  // and would answer kBusy instead.
  KtWorldLifetime fresh(&heap(), KtWorldLifetime::Services{&manual, nullptr, &module, &host, &input, &events});
  EXPECT_EQ(fresh.stop(noWorld.callback()), KtErr::kAlreadyStarted);
  EXPECT_EQ(noWorld.codes, std::vector<KtErrorCode>{KtErr::kAlreadyStarted});
  Heard unknown;
  // An unknown group is not noticed by start() itself, which answers 0; the failure comes through
  // both callbacks during the updates.
  ASSERT_EQ(fresh.start("nowhere", unknown.callback(), unknown.callback()), 0);
  // Updates this lifetime directly, since frame() would advance the other one.
  for (int i = 0; i < 4; ++i) (void)fresh.update(0.016);
  EXPECT_EQ(unknown.codes, (std::vector<KtErrorCode>{KtErr::kNotFound, KtErr::kNotFound}));
  // The state and isWorldPresent() disagree after a failed start: kPresent says that the operation
  // is over, while the flag says whether there is a world.
  EXPECT_EQ(fresh.getState(), KtWorldLifetime::kPresent) << "a failed start still allows a stop";
  EXPECT_FALSE(fresh.isWorldPresent());
}

TEST_F(WorldLifetime, AStartWhileAWorldExistsStopsItFirst) {
  startTrack();
  make("kart", 1);
  // Leaves out the calls of the first start, so that index 0 below is the first call of the
  // second.
  host.calls.clear();
  Heard again;
  ASSERT_EQ(lifetime->start("track", again.callback(), {}), 0);
  runUntil(KtWorldLifetime::kPresent);
  for (int i = 0; i < 4 && again.codes.empty(); ++i) frame();
  ASSERT_FALSE(host.calls.empty());
  // The stop switches streaming off before it unloads the group, the reverse of the order at a
  // start.
  EXPECT_EQ(host.calls[0], "streaming off");
  EXPECT_EQ(host.calls[1], "unload track");
  EXPECT_EQ(module.findById(idOf(1)), nullptr) << "the old world's objects went before the new group came";
}

TEST_F(WorldLifetime, StopUnloadsTheGroupAndDestroysTheObjects) {
  startTrack();
  make("kart", 1);
  ASSERT_EQ(lifetime->stop(stopped.callback()), 0);
  // The second stop is refused, but its callback runs at once. The shared list therefore holds
  // kBusy first and then the 0 of the stop that went through.
  EXPECT_EQ(lifetime->stop(stopped.callback()), KtErr::kBusy);
  runUntil(KtWorldLifetime::kNoWorld);
  EXPECT_EQ(stopped.codes, (std::vector<KtErrorCode>{KtErr::kBusy, 0}));
  EXPECT_EQ(module.findById(idOf(1)), nullptr);
  // Both bundles have left the set by the time the state is kNoWorld, so the stop waited for the
  // unloads and did not just ask for them.
  EXPECT_EQ(manual.getNameCount(), 0u);
}

TEST_F(WorldLifetime, ASuspendedApplicationAdvancesNoOperationTime) {
  ASSERT_EQ(lifetime->start("track", manualDone.callback(), {}), 0);
  // Suspended after start() but before the first update. The empty list of calls shows that
  // start() itself loads nothing: the host is first asked during an update.
  host.suspended = true;
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_EQ(lifetime->getState(), KtWorldLifetime::kStarting);
  EXPECT_TRUE(host.calls.empty());
}

// A file that cannot be opened gives an empty vector and no error, so a caller has to check the
// size before relying on the content.
std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(WorldLifetime, ASaveHoldsTheWorldTheBundlesTheObjectsAndInput) {
  startTrack();
  make("kart", 1);
  ASSERT_EQ(lifetime->saveToFile("out.sav"), 0);
  const std::vector<uint8_t> bytes = readFile(documents + "/out.sav");
  ASSERT_GT(bytes.size(), 16u);
  // Built from the full range of bytes, so zero bytes inside the file do not cut the text short
  // for the searches below.
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(text.substr(0, 4), "rbdl");
  // Looks for the tags and the bundle name as plain bytes anywhere in the file; their order and
  // place are not checked.
  for (const char* tag : {"brmg", "track_a", "inpt"}) EXPECT_NE(text.find(tag), std::string::npos) << tag;
  EXPECT_FALSE(std::ifstream(documents + "/out.sav.tmp").good()) << "the temporary file was renamed";
}

TEST_F(WorldLifetime, AFailingWriteKeepsTheOldSave) {
  startTrack();
  ASSERT_EQ(lifetime->saveToFile("kept.sav"), 0);
  const std::vector<uint8_t> before = readFile(documents + "/kept.sav");
  // Every write of the temporary file fails: it is the full device.
  ASSERT_EQ(symlink("/dev/full", (documents + "/kept.sav.tmp").c_str()), 0);
  // The save goes to "kept.sav.tmp" and is renamed once it is complete. The link leads to a device
  // that refuses writes for lack of space, so the rename must not take place.
  EXPECT_NE(lifetime->saveToFile("kept.sav"), 0);
  // Compared byte for byte: a rename in spite of the failure would have put the link in place of
  // the old save.
  EXPECT_EQ(readFile(documents + "/kept.sav"), before);
}

TEST_F(WorldLifetime, ASavedWorldLoadsBackIntoAFreshLifetime) {
  startTrack();
  make("kart", 1);
  ASSERT_EQ(lifetime->saveToFile("round.sav"), 0);
  ASSERT_EQ(lifetime->stop({}), 0);
  // Waits for the stop to end, so that the load begins without a world instead of being refused as
  // busy.
  runUntil(KtWorldLifetime::kNoWorld);
  Heard loaded, streamed;
  ASSERT_EQ(lifetime->loadFromFile("round.sav", loaded.callback(), streamed.callback()), 0);
  // Waits for the streaming callback, which comes after the manual one, so both lists are complete
  // when the loop ends.
  for (int i = 0; i < 20 && streamed.codes.empty(); ++i) {
    // The save refers to the object with id 1, and no bundle in this fixture brings it. Three
    // frames pass first, so the object appears while the load is already under way.
    if (i == 3) make("kart", 1);  // the world's instances arrive while the load waits
    frame();
  }
  EXPECT_EQ(loaded.codes, std::vector<KtErrorCode>{0});
  EXPECT_EQ(streamed.codes, std::vector<KtErrorCode>{0});
  // The name comes out of the file: loadFromFile is given no world name.
  EXPECT_EQ(std::string(lifetime->getWorldName()), "track");
  // The load takes references of its own before the group takes its one. A count of 2 would mean
  // that the first were kept and a later stop could not unload the bundle.
  EXPECT_EQ(manual.getReferenceCount("track_a"), 1u) << "the preload references went again";
}

TEST_F(WorldLifetime, BadSaveFilesFailBeforeTheWorldIsTouched) {
  startTrack();
  make("kart", 1);
  // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
  // before the load reads them.
  std::ofstream(documents + "/junk.sav", std::ios::binary) << "junkjunkjunkjunk";
  // These are the first two letters of the "rbdl" that a save begins with, so this file fails for
  // its length and not for a wrong beginning.
  std::ofstream(documents + "/short.sav", std::ios::binary) << "rb";
  const struct {
    const char* file;
    KtErrorCode code;
  } cases[] = {{"junk.sav", KtErr::kIoError}, {"short.sav", KtErr::kIoError}, {"missing.sav", KtErr::kIoError}};
  for (const auto& c : cases) {
    Heard heard;
    // Wrong content, a file cut short and a missing file give the same code, so a caller cannot
    // tell them apart by it. The refusal comes at once, with no update needed.
    EXPECT_EQ(lifetime->loadFromFile(c.file, heard.callback(), heard.callback()), c.code) << c.file;
    EXPECT_EQ(heard.codes, (std::vector<KtErrorCode>{c.code, c.code})) << c.file;
    // The file is examined before the present world is stopped, so a bad save costs the player
    // nothing.
    EXPECT_NE(module.findById(idOf(1)), nullptr) << c.file << ": the present world stays";
    EXPECT_EQ(lifetime->getState(), KtWorldLifetime::kPresent);
  }
}

TEST_F(WorldLifetime, ALoadOver100SecondsTimesOut) {
  startTrack();
  ASSERT_EQ(lifetime->saveToFile("slow.sav"), 0);
  loader.releaseAll();
  Heard loaded;
  ASSERT_EQ(lifetime->loadFromFile("slow.sav", loaded.callback(), {}), 0);
  // Nothing completes: the group's loads stay pending.
  for (int i = 0; i < 10 && loaded.codes.empty(); ++i) {
    // Done by hand instead of through frame(), which would finish the loads. Ten updates of 30
    // seconds make 300, well past the limit of 100.
    manual.update();
    (void)lifetime->update(30.0);
  }
  // One entry: the timeout is reported once, and the loop ends at the first code it sees.
  EXPECT_EQ(loaded.codes, std::vector<KtErrorCode>{KtErr::kTimedOut});
}
} // namespace
