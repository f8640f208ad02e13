// Engine modules that the game's module factories create before their subsystems land: each
// is an empty KtModule with its own type record, so that modules resolving it can check its
// class. The world's modules (properties, game-object builder, world objects) are the real ones. The flow module already keeps the application states' factories.
#pragma once

#include "base/module/kt_module.h"
#include "base/text/kt_interned_name.h"
#include "platform/ios/kt_touch_device.h"
#include "world/attachments/kt_attachment_system_module.h"
#include "world/files/kt_file_cache_module.h"
#include "world/files/kt_file_cache_monitor_module.h"
#include "world/camera/kt_viewport_manager_module.h"
#include "world/kt_game_object_builder_module.h"
#include "world/audio/kt_audio_module.h"
#include "world/locale/kt_locale_module.h"
#include "world/kt_properties_module.h"
#include "world/kt_world_object_module.h"
#include "world/render/kt_core_renderer_module.h"
#include "world/render/kt_renderer_module.h"
#include "world/render/kt_screenshot_module.h"
#include "world/loading/kt_event_module.h"
#include "world/loading/kt_input_system_module.h"
#include "world/loading/kt_streaming_system_module.h"
#include "world/loading/kt_world_control_module.h"
#include "world/loading/kt_world_object_control_module.h"

#include <cstdint>

class KtIAllocPool;
class KtIXmlTreeNode;
class KtModuleSystem;

#define KT_STAND_IN_MODULE(Class)                                                                           \
  class Class : public KtModule {                                                                           \
    KT_DECLARE_TYPE()                                                                                       \
                                                                                                            \
  public:                                                                                                   \
    Class() = default;                                                                                      \
  }

KT_STAND_IN_MODULE(KtDebugDrawModule);
KT_STAND_IN_MODULE(KtPhysicsSystemModule);
// One class behind the seven factories "KtPhysicsUpdateStage1" to "KtPhysicsUpdateStage7".
KT_STAND_IN_MODULE(KtPhysicsUpdateStageModule);
KT_STAND_IN_MODULE(KtPhysicsVehicleModule);
KT_STAND_IN_MODULE(KtAnimatedCollisionModule);
KT_STAND_IN_MODULE(KtPresenceModule);
KT_STAND_IN_MODULE(KtDebugConsoleModule);
KT_STAND_IN_MODULE(KtScriptSystemModule);
KT_STAND_IN_MODULE(KtDebugOSDModule);
KT_STAND_IN_MODULE(KtScriptEnvironmentModule);
KT_STAND_IN_MODULE(KtAnimModule);
KT_STAND_IN_MODULE(KtAnimCompleteModule);
KT_STAND_IN_MODULE(KtVideoModule);
KT_STAND_IN_MODULE(KtSystemEventsModule);
KT_STAND_IN_MODULE(KtUIModule);
KT_STAND_IN_MODULE(KtUIRendererFenceModule);
KT_STAND_IN_MODULE(KtDnetFileStreamerModule);
KT_STAND_IN_MODULE(KtAnimMorphemeModule);
KT_STAND_IN_MODULE(KtAnimAvatarModule);
KT_STAND_IN_MODULE(KtAchievementsModule);
// The input module ("InputSystem") until the input system lands: the engine's module (whose
// saved state world saves hold) whose single-threaded update runs the touch device, which
// hands the frame's touches to the buffer's front half while the update thread waits, so the
// game's touch controls read them after it in the same frame. Made under the engine's name.
class GameInputSystemModule : public KtInputSystemModule {
  KT_DECLARE_TYPE()

public:
  GameInputSystemModule() = default;
  [[nodiscard]] KtErrorCode update(const KtFrameTime& time) override;

private:
  KtTouchDevice m_touchDevice;
};

// The base of the flow state machine's states: constructed with its name. The machine calls
// enter each frame until it answers 1, then update (0 stay, 1 to 4 leave by that transition),
// then exit each frame until it answers 1.
class KtFlowState {
public:
  explicit KtFlowState(KtInternedName name) : m_name(name) {}
  virtual ~KtFlowState() = default;
  KtFlowState(const KtFlowState&) = delete;
  KtFlowState& operator=(const KtFlowState&) = delete;

  [[nodiscard]] virtual KtErrorCode resolveModules(KtModuleSystem* system) {
    (void)system;
    return 0;
  }
  virtual int32_t enter() { return 1; }
  virtual int32_t update() { return 0; }
  virtual int32_t exit() { return 1; }
  KtInternedName getName() const { return m_name; }

private:
  KtInternedName m_name;
};

// Makes a state in pool under name; null when the pool refuses.
using KtFlowStateFactory = KtFlowState* (*)(KtIAllocPool* pool, KtInternedName name);

// The flow state machine's module ("StateMachine"), a stand-in until the flow machine lands:
// state factories by name, and a flow asset (XML) that names the states, nests them and links
// their numbered transitions:
//   <flow><state name="StateApp"><state name="StateBoot"><transition number="1" to="StateSetup"/>
//   </state>...</state></flow>
// A parent starts with its first child. Each frame the machine runs the active chain from the
// root: enter until 1, then update (1 to 4 leave by that transition), then exit until 1.
class KtFlowModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kMaxStateFactories = 64;
  static constexpr uint32_t kMaxStates = 16;
  static constexpr uint32_t kMaxTransitions = 4;
  // The flow asset read from the resources at the first update when none was loaded.
  static constexpr const char* kFlowAsset = "system/flow.xml";

  KtFlowModule() = default;
  ~KtFlowModule() override;
  // 17 when the name is taken, 28 when the table is full, 22 for an empty name or factory.
  [[nodiscard]] KtErrorCode registerStateFactory(KtInternedName name, KtFlowStateFactory factory);
  // Null when no factory has that name.
  KtFlowStateFactory findStateFactory(KtInternedName name) const;
  uint32_t getStateFactoryCount() const { return m_count; }

  [[nodiscard]] KtErrorCode resolveModules(KtModuleSystem* system) override;
  [[nodiscard]] KtErrorCode updateStep(const KtFrameTime& time) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  // Builds the states the flow text names through their factories (each resolved against the
  // module system); 86 for a malformed flow (logged), 2 for a state without a factory, 12
  // when a state cannot be made. Replaces a flow loaded before.
  [[nodiscard]] KtErrorCode loadFlow(const char* text, uint32_t length);
  // Runs one frame of the machine (what updateStep does once a flow is loaded).
  void step();
  // The innermost active state, null without a flow.
  KtFlowState* getActiveState() const;
  KtFlowState* findState(const char* name) const;
  void unloadFlow();

private:
  struct Entry {
    KtInternedName name;
    KtFlowStateFactory factory;
  };
  enum Phase : uint8_t { kEntering, kUpdating, kExiting };
  struct Node {
    KtFlowState* state = nullptr;
    int32_t parent = -1;
    int32_t firstChild = -1;
    int32_t activeChild = -1;
    int32_t transitions[kMaxTransitions + 1] = {-1, -1, -1, -1, -1};
    int32_t pending = -1;
    Phase phase = kEntering;
  };
  [[nodiscard]] KtErrorCode addStates(const KtIXmlTreeNode* element, int32_t parent);
  [[nodiscard]] KtErrorCode linkTransitions(const KtIXmlTreeNode* element);
  int32_t indexOf(const char* name) const;
  void runNode(int32_t index);
  void leaveFor(int32_t index, int32_t target);

  Entry m_factories[kMaxStateFactories] = {};
  uint32_t m_count = 0;
  KtModuleSystem* m_system = nullptr;
  KtIAllocPool* m_pool = nullptr;
  Node m_nodes[kMaxStates];
  uint32_t m_nodeCount = 0;
  bool m_flowTried = false;
};
