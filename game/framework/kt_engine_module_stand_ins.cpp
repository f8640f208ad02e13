// Type records of the stand-in engine modules and the flow module's state factories.
#include "kt_engine_module_stand_ins.h"


KT_DEFINE_TYPE(KtDebugDrawModule, "DebugDraw", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtPhysicsSystemModule, "PhysicsSystem", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtPhysicsUpdateStageModule, "PhysicsStage", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtPhysicsVehicleModule, "PhysicsVehicle", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtAnimatedCollisionModule, "AnimCollision", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtPresenceModule, "Presence", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtDebugConsoleModule, "DebugConsole", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtScriptSystemModule, "ScriptSystem", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtDebugOSDModule, "DebugOSD", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtScriptEnvironmentModule, "ScriptEnv", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtAnimModule, "Anim", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtAnimCompleteModule, "AnimComplete", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtVideoModule, "VideoModule", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtSystemEventsModule, "SystemEvents", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtUIModule, "UIModule", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtUIRendererFenceModule, "UIRendererFence", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtDnetFileStreamerModule, "DnetFileStreamer", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtAnimMorphemeModule, "Morpheme", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtAnimAvatarModule, "AnimAvatar", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtFlowModule, "StateMachine", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtAchievementsModule, "Achievements", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(GameInputSystemModule, "GameInput", &KtInputSystemModule::s_typeInfo);

KtErrorCode KtFlowModule::registerStateFactory(KtInternedName name, KtFlowStateFactory factory) {
  KT_FAIL_IF(!name.isValid() || factory == nullptr, KtErr::kInvalid, "StateMachine: a state factory needs a name");
  if (findStateFactory(name) != nullptr) return KtError::setLast(KtErr::kAlreadyExists);
  if (m_count == kMaxStateFactories) return KtError::setLast(KtErr::kNoRoom);
  m_factories[m_count++] = Entry{name, factory};
  return 0;
}

KtFlowStateFactory KtFlowModule::findStateFactory(KtInternedName name) const {
  for (uint32_t i = 0; i < m_count; ++i)
    if (m_factories[i].name == name) return m_factories[i].factory;
  return nullptr;
}

KtErrorCode GameInputSystemModule::update(const KtFrameTime&) {
  m_touchDevice.update();
  return 0;
}
