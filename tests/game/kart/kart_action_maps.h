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

struct KartActionMaps : InputModuleRig {
  KartActionMaps() {
    start(kartPadMap());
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
  void update() { frame(1.0 / 60.0); }

  KtInputComponent* component = nullptr;
};
