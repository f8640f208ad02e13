// The control-node fixture: the UI data world with the engine's control classes registered, a
// menu action set over scripted readings, and one press at a time with what it emitted.
#pragma once

#include "kt_test_ui_data.h"

#include "base/debug/kt_input_actions.h"
#include "ui/kt_ui_control.h"
#include "ui/kt_ui_menu_action_set.h"

#include <map>
#include <string>

// Readings by action name for player 2, set by the test before each frame.
class KtTestScriptedInput final : public KtInputActionSource {
public:
  float getActionValue(int32_t, const KtInternedName&) override { return 0; }
  bool hasPlayer(uint32_t id) override { return id == kPlayer; }
  bool readAction(uint32_t, const KtInternedName& action, KtInputActionReading& out) override {
    auto it = readings.find(action.c_str() != nullptr ? action.c_str() : "");
    out = it != readings.end() ? it->second : KtInputActionReading{};
    return true;
  }
  static constexpr uint32_t kPlayer = 2;
  std::map<std::string, KtInputActionReading> readings;
};

class KtTestUIControls : public KtTestUIData {
protected:
  KtTestUIControls() {
    registerPool<KtUIButton>();
    registerPool<KtUIEntry>();
    registerPool<KtUIKeyListener>();
    registerPool<KtUIToggle>();
    registerPool<KtUISlider>();
    registerPool<KtUINotification>();
    EXPECT_EQ(actions.inputIds().append(KtTestScriptedInput::kPlayer), 0);
    learn({"pressed", "released", "held", "repeat", "doubleclick", "value_changed", "no_change", "toggle_left",
           "toggle_right", "slide_left", "slide_right"});
  }
  template <class T>
  void registerPool(uint32_t capacity = 4) {
    EXPECT_EQ(factories->registerFactory(ktPoolNew<KtComponentPool<T>>(&gate, &services, T::kTypeCode, capacity)), 0);
  }
  // A root control of type T from its record.
  template <class T>
  T* control(const char* name, uint32_t id, std::vector<Entry> extra = {}, KtErrorCode expected = 0) {
    T* made = load<T>(name, id, std::move(extra), expected);
    roots.push_back(made);
    return made;
  }
  // A control of type T loaded and added under parent, which owns it.
  template <class T>
  T* item(KtUINodeBase* parent, const char* name, uint32_t id, std::vector<Entry> extra = {}) {
    T* made = load<T>(name, id, std::move(extra), 0);
    EXPECT_EQ(parent->addChild(made), 0);
    return made;
  }
  template <class T>
  T* load(const char* name, uint32_t id, std::vector<Entry> extra, KtErrorCode expected) {
    learnNode(id, name);
    auto* made = static_cast<T*>(factories->findFactory(T::kTypeCode)->create());
    made->init(router.get(), factories.get(), data);
    const uint32_t code = T::kTypeCode;
    const std::string type(reinterpret_cast<const char*>(&code), 4);
    EXPECT_EQ(made->loadProperties(record(id, std::move(extra), type.c_str())), expected) << name;
    router->registerNode(made);
    return made;
  }
  uint32_t property(const char* name, const char* kind) {
    return writer().dict({{"name", writer().text(name)}, {"type", writer().text(kind)}});
  }
  // One frame of input: pressed this frame, held, or released this frame.
  enum Phase { kPress, kHold, kRelease, kIdle };
  KtUIFrameRecord frame(const char* action, Phase phase) {
    input.readings.clear();
    if (phase != kIdle) input.readings[action] = KtInputActionReading{phase == kPress, phase == kRelease, phase != kRelease, 1};
    actions.update(1.0f / 60);
    return KtUIFrameRecord{1.0f / 60, &actions, 0};
  }
  // The input pass of one press: the node's own signals and what its wiring delivered.
  std::string press(KtUINodeBase* node, const char* action, bool* consumed = nullptr) {
    settle();
    const bool taken = node->handleInput(frame(action, kPress));
    if (consumed != nullptr) *consumed = taken;
    (void)frame(action, kRelease);
    router->dispatch();
    const std::string own = nodeName(node) + ">";
    std::string kept;
    for (const std::string& line : log)
      if (line.find('>') == std::string::npos || line.rfind(own, 0) == 0) kept += (kept.empty() ? "" : " ") + line;
    log.clear();
    return kept;
  }
  // Delivers what focusing and loading queued, and forgets it.
  void settle() {
    router->dispatch();
    log.clear();
  }

  KtTestScriptedInput input;
  KtUIMenuActionSet actions{&pool, &input};
};
