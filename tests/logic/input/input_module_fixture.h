// Test support for the input module: a measured heap, map files served from memory, a scripted
// pad library in place of the virtual pad, and input components made on plain objects.
#pragma once

#include "input_fixture.h"

#include "base/app/kt_frame_time.h"
#include "base/config/kt_config_store.h"
#include "base/core/memory/kt_memory_heap.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/core/kt_string.h"
#include "logic/input/kt_input_component.h"
#include "logic/input/kt_input_player.h"
#include "logic/input/kt_input_system_module.h"
#include "support/kt_capture_log.h"
#include "world/kt_component_init_context.h"
#include "world/kt_game_object_definitions.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Files by path; a path mapped to "TIMEOUT" answers 36 as a read that waited too long.
struct MapFiles {
  std::map<std::string, std::string> files;
  KtErrorCode read(const char* path, KtIAllocPool* pool, void*& data, uint32_t& size) {
    auto it = files.find(path);
    if (it == files.end()) return KtError::setLast(KtErr::kNotFound);
    if (it->second == "TIMEOUT") return KtError::setLast(KtErr::kPending);
    size = static_cast<uint32_t>(it->second.size());
    data = pool->allocateAligned(size + 1, 1);
    if (data == nullptr) return KtError::setLast(KtErr::kNoMemory);
    std::memcpy(data, it->second.data(), size);
    return 0;
  }
  KtInputFileReader reader() { return KtInputFileReader::fromMember(this, &MapFiles::read); }
};

struct InputHeap {
  explicit InputHeap(uint32_t size = 2 * 1024 * 1024) : buffer(size), heap(buffer.data(), size, KtPoolParams("VYR_INPUT_SYSTEM")) {}
  std::vector<uint8_t> buffer;
  KtMemoryHeap heap;
};

// "Preset1" serves the scripted pad ("pad_ios") with x_ controls.
inline std::string padMap() {
  return mapText("Preset1", "pad_ios", "1", {{"Accelerate", "x_a"}, {"Brake", "x_b"}});
}

// The module's parts: its heap, configuration (touch off), map files and definitions, and the
// scripted pad once started. Its owner shuts the module down.
struct InputModuleRig {
  InputModuleRig() {
    EXPECT_EQ(config.create(&KtMemorySystem::getDefault()), 0);
    set("InputLibs.touch", "false");
    files.files[KtInputSystemModule::kTouchMapFile] = mapText("TouchDefault", "touch", "1", {{"TouchDown", "win_touch_down"}});
  }
  void set(const char* key, const char* value) { ASSERT_EQ(config.setValue(key, value), 0); }
  KtInputModuleSetup setup() {
    KtInputModuleSetup s;
    s.pool = &pool.heap;
    s.config = &config;
    s.reader = files.reader();
    s.definitions = &definitions;
    return s;
  }
  // Starts the module with maps loaded and a scripted pad library added.
  void start(const std::string& maps = padMap()) {
    ASSERT_EQ(module.initialiseWith(setup()), 0);
    ASSERT_EQ(loadMaps(*module.getInputSystem(), maps), 0);
    pad = ktPoolNew<ScriptedLibrary>(&pool.heap, "lib_padios", "pad_ios");
    ASSERT_EQ(module.getInputSystem()->getDevices().addLibrary(pad), 0);
  }
  // Runs the frame's action update over dt.
  void frame(double dt = 1.0 / 30.0) {
    KtFrameTime time;
    time.realDelta = dt;
    ASSERT_EQ(module.update(time), 0);
  }

  InputHeap pool;
  KtConfigStore config;
  MapFiles files;
  KtGameObjectDefinitions definitions{&pool.heap};
  KtInputSystemModule module;
  ScriptedLibrary* pad = nullptr;
};

class InputModuleTest : public ::testing::Test, public InputModuleRig {
public:
  ~InputModuleTest() override {
    components.clear();
    (void)module.shutdown();
  }
  // An input component of an object named instance with id byte tag.
  KtInputComponent* makeComponent(const char* instance, uint8_t tag, KtGameComponentHierarchy* parent = nullptr) {
    static constexpr char kType[16] = "Input";
    KtGameComponentFactory* factory = definitions.findComponentFactory(kType);
    EXPECT_NE(factory, nullptr);
    auto* component = static_cast<KtInputComponent*>(factory->createComponent());
    EXPECT_NE(component, nullptr);
    component->name = KtShortName("Input");
    component->parent = parent;
    KtComponentInitContext ctx(&pool.heap);
    EXPECT_EQ(ctx.setName(instance), 0);
    ctx.id.bytes[0] = tag;
    KtComponentAssetResolver resolver(nullptr);
    EXPECT_EQ(component->initialise(ctx, resolver), 0);
    components.emplace_back(component, Destroyer{this});
    return component;
  }
  KtWorldObjectId idOf(uint8_t tag) {
    KtWorldObjectId id;
    id.bytes[0] = tag;
    return id;
  }
  KtInputPlayer* player(uint32_t n) { return module.getInputAssignment(n); }

  struct Destroyer {
    InputModuleTest* test;
    void operator()(KtInputComponent* component) const { (void)component->destroy(test->definitions); }
  };

  std::vector<std::unique_ptr<KtInputComponent, Destroyer>> components;
};

