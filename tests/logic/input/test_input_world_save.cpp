// A world saved and loaded again through the world lifetime: the input module's "inpt" section
// gives every object's input component its player back.
#include "input_module_fixture.h"

#include "base/core/kt_path.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_reader.h"
#include "world/loading/kt_bundle_set.h"
#include "world/loading/kt_fake_bundle_loader.h"
#include "world/loading/kt_world_lifetime.h"
#include "world/loading/kt_world_objects_fixture.h"

#include <unistd.h>

#include <cstdlib>

namespace {
// Takes three karts through a save, a stop and a load, and checks that each input component ends
// with the player it had. The fixture joins an input module, a bundle set on a fake loader and the
// world objects into one world lifetime, which moves on only when frame() is called. Each kart
// comes from this template, whose "Input" component registers with the input module. The karts
// have to be made again under the same names during the load, because assignments are looked up by
// name.
const char* const kDriverTemplate = R"(<templates count="1">
  <template name="Driver">
    <components size="2">
      <component name="root" type="WorldObject"><component name="Input" type="Input"/></component>
    </components>
  </template>
</templates>)";

// The group "track" is one bundle.
class TrackHost : public KtWorldLifetimeHost {
public:
  explicit TrackHost(KtBundleSet* manual) : manual(manual) {}
  // The group name is ignored: every group asked for loads the same single bundle.
  KtErrorCode loadAssetGroup(const char*, KtAsyncRequestList* requests) override {
    const char* names[] = {"track_a"};
    return manual->loadBatch(names, 1, requests);
  }
  KtErrorCode unloadAssetGroup(const char*, KtAsyncRequestList* requests) override {
    const char* names[] = {"track_a"};
    return manual->unloadBatch(names, 1, requests);
  }
  void setStreamingEnabled(bool) override {}
  KtBundleSet* manual;
};

class InputWorldSave : public KtWorldObjectsTest {
protected:
  InputWorldSave() {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array, not
    // a pointer to a literal.
    char folder[] = "/tmp/kova_input_save_XXXXXX";
    documents = mkdtemp(folder);
    EXPECT_EQ(KtPath::setDocumentsFolder(documents.c_str()), 0);
    EXPECT_EQ(config.create(&heap()), 0);
    // Set before initialiseWith, which is handed this configuration.
    EXPECT_EQ(config.setValue("InputLibs.touch", "false"), 0);
    KtInputModuleSetup setup;
    setup.pool = &heap();
    setup.config = &config;
    setup.definitions = builder.getDefinitions();
    EXPECT_EQ(input.initialiseWith(setup), 0);
    KtMemoryReadStream stream(kDriverTemplate, static_cast<uint32_t>(std::strlen(kDriverTemplate)));
    KtXmlReader reader(&stream, &heap(), 4096);
    EXPECT_EQ(reader.begin(), 0);
    EXPECT_EQ(builder.getDefinitions()->readTemplatesXml(reader, templates), 0);
    (void)reader.end();
    KtWorldLifetime::Services services;
    services.manual = &manual;
    services.worldObjects = &module;
    services.host = &host;
    services.input = &input;
    lifetime = std::make_unique<KtWorldLifetime>(&heap(), services);
  }
  // The lifetime goes first because it was given pointers to the other services. The folder is
  // removed last.
  ~InputWorldSave() override {
    lifetime.reset();
    (void)module.destroyAll();  // the components go while their factory is still there
    (void)input.shutdown();
    (void)std::system(("rm -rf " + documents).c_str());
  }
  // Loads complete first, then the bundle set updates, then the lifetime, so a finished load can
  // reach the lifetime within the same frame.
  void frame() {
    loader.completeAll(0);
    manual.update();
    (void)lifetime->update(0.016);
  }
  // Gives up after 20 frames, so a lifetime that never gets there fails the test instead of
  // looping.
  void runUntil(uint32_t state) {
    for (int i = 0; i < 20 && lifetime->getState() != state; ++i) frame();
    ASSERT_EQ(lifetime->getState(), state);
  }
  // Uses the same ids and names on each call, so the karts made during the load match those that
  // were saved.
  void makeDrivers() {
    for (uint8_t id : {uint8_t(1), uint8_t(2), uint8_t(3)}) {
      const std::string name = "kart_" + std::to_string(id);
      KtWorldObjectHandle handle = nullptr;
      EXPECT_EQ(module.create(*define(name.c_str(), id, 0, "", "Driver"), handle), 0) << name;
    }
  }

  std::string documents;
  KtConfigStore config;
  KtInputSystemModule input;
  // Declaration order matters from here on: manual is given loader, and host is given manual.
  KtFakeBundleLoader loader;
  KtBundleSet manual{&heap(), &loader};
  TrackHost host{&manual};
  std::unique_ptr<KtWorldLifetime> lifetime;
};

TEST_F(InputWorldSave, EveryComponentGetsItsPlayerBack) {
  ASSERT_EQ(lifetime->start("track", {}, {}), 0);
  runUntil(KtWorldLifetime::kPresent);
  makeDrivers();
  ASSERT_EQ(input.getComponentCount(), 3u);
  // kart_1 gets player 1, kart_3 gets player 0 and kart_2 stays without one, so neither a fixed
  // player nor the order of creation could give the right result by chance.
  ASSERT_EQ(input.assignInput(1, "kart_1", nullptr, 0), 0);
  ASSERT_EQ(input.assignInput(0, "kart_3", nullptr, 0), 0);
  ASSERT_EQ(lifetime->saveToFile("input.sav"), 0);
  ASSERT_EQ(lifetime->stop({}), 0);
  runUntil(KtWorldLifetime::kNoWorld);
  EXPECT_EQ(input.getComponentCount(), 0u) << "the objects went with the world";

  ASSERT_EQ(lifetime->loadFromFile("input.sav", {}, {}), 0);
  for (int i = 0; i < 20 && lifetime->getState() != KtWorldLifetime::kPresent; ++i) {
    // The karts arrive in the fourth pass, before its frame. Were the load to finish earlier, they
    // would not be made and the checks below would fail.
    if (i == 3) makeDrivers();  // the world's instances arrive while the load waits
    frame();
  }
  ASSERT_EQ(lifetime->getState(), KtWorldLifetime::kPresent);
  // The wrong player is tried first: a successful unassign removes the assignment, so it can be
  // asked only once.
  EXPECT_EQ(input.unAssignInput(0, "kart_1"), KtErr::kNotFound);
  EXPECT_EQ(input.unAssignInput(1, "kart_1"), 0) << "kart_1 had player 1 again";
  EXPECT_EQ(input.unAssignInput(0, "kart_3"), 0) << "kart_3 had player 0 again";
  EXPECT_EQ(input.unAssignInput(0, "kart_2"), KtErr::kNotFound) << "kart_2 had none and has none";
  EXPECT_EQ(input.unAssignInput(1, "kart_2"), KtErr::kNotFound);
}
} // namespace
