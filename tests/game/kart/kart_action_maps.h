// Action maps for kart tests: the input module with a scripted pad ("pad_ios", x_ controls)
// that connects to player 0, the karts' map over it, and an input component on player 0 that a
// kart's input reads as its action map.
#pragma once

#include "logic/input/input_module_fixture.h"

// The karts' actions on the scripted pad's controls.
inline std::string kartPadMap() {
  return mapText("Preset1", "pad_ios", "1",
                 {{"Accelerate", "x_a"}, {"Brake", "x_b"}, {"Steer Left", "x_left"}, {"Steer Right", "x_right"},
                  {"Use", "x_use"}, {"Drop", "x_drop"}});
}

struct KartActionMaps {
  KartActionMaps() {
    EXPECT_EQ(config.create(&KtMemorySystem::getDefault()), 0);
    EXPECT_EQ(config.setValue("InputLibs.touch", "false"), 0);
    KtInputModuleSetup s;
    s.pool = &pool.heap;
    s.config = &config;
    s.reader = files.reader();
    s.definitions = &definitions;
    EXPECT_EQ(module.initialiseWith(s), 0);
    EXPECT_EQ(loadMaps(*module.getInputSystem(), kartPadMap()), 0);
    pad = ktPoolNew<ScriptedLibrary>(&pool.heap, "lib_padios", "pad_ios");
    EXPECT_EQ(module.getInputSystem()->getDevices().addLibrary(pad), 0);
    pad->connect(0);
    static constexpr char kType[16] = "Input";  // factory names are read as 16 bytes
    KtGameComponentFactory* factory = definitions.findComponentFactory(kType);
    EXPECT_NE(factory, nullptr);
    component = static_cast<KtInputComponent*>(factory->createComponent());
    component->name = KtShortName("Input");
    KtComponentInitContext ctx(&pool.heap);
    EXPECT_EQ(ctx.setName("kart"), 0);
    KtComponentAssetResolver resolver(nullptr);
    EXPECT_EQ(component->initialise(ctx, resolver), 0);
    component->setPlayer(module.getInputAssignment(0));
  }
  ~KartActionMaps() {
    (void)component->destroy(definitions);
    (void)module.shutdown();
  }
  // The pad's controls for the next update, then the action update.
  void press(const char* control, float value) { pad->values[control] = value; }
  void update() {
    KtFrameTime time;
    time.realDelta = 1.0 / 60.0;
    EXPECT_EQ(module.update(time), 0);
  }

  InputHeap pool;
  KtConfigStore config;
  MapFiles files;
  KtGameObjectDefinitions definitions{&pool.heap};
  KtInputSystemModule module;
  ScriptedLibrary* pad = nullptr;
  KtInputComponent* component = nullptr;
};
