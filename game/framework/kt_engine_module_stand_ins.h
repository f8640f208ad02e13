// Engine modules that the game's module factories create before their subsystems land: each
// is an empty KtModule with its own type record, so that modules resolving it can check its
// class. The world's modules (properties, game-object builder, world objects) are the real ones. The flow module already keeps the application states' factories.
#pragma once

#include "base/module/kt_module.h"
#include "base/text/kt_interned_name.h"
#include "platform/ios/kt_touch_device.h"
#include "world/kt_game_object_builder_module.h"
#include "world/audio/kt_audio_module.h"
#include "world/kt_properties_module.h"
#include "world/kt_world_object_module.h"

#include <cstdint>

class KtIAllocPool;

#define KT_STAND_IN_MODULE(Class)                                                                           \
  class Class : public KtModule {                                                                           \
    KT_DECLARE_TYPE()                                                                                       \
                                                                                                            \
  public:                                                                                                   \
    Class() = default;                                                                                      \
  }

KT_STAND_IN_MODULE(KtCoreRendererModule);
KT_STAND_IN_MODULE(KtFileLoadMonitorModule);
KT_STAND_IN_MODULE(KtFileCacheMonitorModule);
KT_STAND_IN_MODULE(KtDebugDrawModule);
KT_STAND_IN_MODULE(KtPhysicsSystemModule);
// One class behind the seven factories "KtPhysicsUpdateStage1" to "KtPhysicsUpdateStage7".
KT_STAND_IN_MODULE(KtPhysicsUpdateStageModule);
KT_STAND_IN_MODULE(KtPhysicsVehicleModule);
KT_STAND_IN_MODULE(KtAnimatedCollisionModule);
KT_STAND_IN_MODULE(KtViewportManagerModule);
KT_STAND_IN_MODULE(KtStreamingSystemModule);
KT_STAND_IN_MODULE(KtFileCacheModule);
KT_STAND_IN_MODULE(KtWorldControlModule);
KT_STAND_IN_MODULE(KtPresenceModule);
KT_STAND_IN_MODULE(KtDebugConsoleModule);
KT_STAND_IN_MODULE(KtScriptSystemModule);
KT_STAND_IN_MODULE(KtDebugOSDModule);
KT_STAND_IN_MODULE(KtScriptEnvironmentModule);
KT_STAND_IN_MODULE(KtWorldObjectControlModule);
KT_STAND_IN_MODULE(KtEventModule);
KT_STAND_IN_MODULE(KtAnimModule);
KT_STAND_IN_MODULE(KtAnimCompleteModule);
KT_STAND_IN_MODULE(KtVideoModule);
KT_STAND_IN_MODULE(KtSystemEventsModule);
KT_STAND_IN_MODULE(KtUIModule);
KT_STAND_IN_MODULE(KtUIRendererFenceModule);
KT_STAND_IN_MODULE(KtLocaleModule);
KT_STAND_IN_MODULE(KtDnetFileStreamerModule);
KT_STAND_IN_MODULE(KtScreenshotModule);
KT_STAND_IN_MODULE(KtAnimMorphemeModule);
KT_STAND_IN_MODULE(KtAnimAvatarModule);
KT_STAND_IN_MODULE(KtAttachmentSystemModule);
KT_STAND_IN_MODULE(KtAchievementsModule);
// The input module ("InputSystem") until the input system lands: its single-threaded update
// runs the touch device, which hands the frame's touches to the buffer's front half while the
// update thread waits, so the game's touch controls read them after it in the same frame.
class KtInputSystemModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  KtInputSystemModule() = default;
  [[nodiscard]] KtErrorCode update(const KtFrameTime& time) override;

private:
  KtTouchDevice m_touchDevice;
};
// Not among the game's factories: the renderer module registers its own once it lands.
KT_STAND_IN_MODULE(KtRendererModule);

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

// The flow state machine's module ("StateMachine"). Until the flow machine lands it keeps only
// the state factories by name.
class KtFlowModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kMaxStateFactories = 64;

  KtFlowModule() = default;
  // 17 when the name is taken, 28 when the table is full, 22 for an empty name or factory.
  [[nodiscard]] KtErrorCode registerStateFactory(KtInternedName name, KtFlowStateFactory factory);
  // Null when no factory has that name.
  KtFlowStateFactory findStateFactory(KtInternedName name) const;
  uint32_t getStateFactoryCount() const { return m_count; }

private:
  struct Entry {
    KtInternedName name;
    KtFlowStateFactory factory;
  };
  Entry m_factories[kMaxStateFactories] = {};
  uint32_t m_count = 0;
};
