// The seven stage modules: each frame they begin, advance and finish one world step, so other
// modules of the thread run between the phases while the physics workers do theirs.
#include "physics/components/kt_physics_system_module.h"

#include "base/app/kt_frame_time.h"
#include "base/module/kt_find_module.h"
#include "base/module/kt_module_factory_of.h"

KT_DEFINE_TYPE(KtPhysicsUpdateStage, "PhysicsUpdateStage", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtPhysicsUpdateStage1, "PhysicsUpdateStage1", &KtPhysicsUpdateStage::s_typeInfo);
KT_DEFINE_TYPE(KtPhysicsUpdateStage2, "PhysicsUpdateStage2", &KtPhysicsUpdateStage::s_typeInfo);
KT_DEFINE_TYPE(KtPhysicsUpdateStage3, "PhysicsUpdateStage3", &KtPhysicsUpdateStage::s_typeInfo);
KT_DEFINE_TYPE(KtPhysicsUpdateStage4, "PhysicsUpdateStage4", &KtPhysicsUpdateStage::s_typeInfo);
KT_DEFINE_TYPE(KtPhysicsUpdateStage5, "PhysicsUpdateStage5", &KtPhysicsUpdateStage::s_typeInfo);
KT_DEFINE_TYPE(KtPhysicsUpdateStage6, "PhysicsUpdateStage6", &KtPhysicsUpdateStage::s_typeInfo);
KT_DEFINE_TYPE(KtPhysicsUpdateStage7, "PhysicsUpdateStage7", &KtPhysicsUpdateStage::s_typeInfo);

namespace {
KtModuleFactoryOf<KtPhysicsSystemModule> g_module("KtPhysicsSystemModule");
KtModuleFactoryOf<KtPhysicsUpdateStage1> g_stage1("KtPhysicsUpdateStage1");
KtModuleFactoryOf<KtPhysicsUpdateStage2> g_stage2("KtPhysicsUpdateStage2");
KtModuleFactoryOf<KtPhysicsUpdateStage3> g_stage3("KtPhysicsUpdateStage3");
KtModuleFactoryOf<KtPhysicsUpdateStage4> g_stage4("KtPhysicsUpdateStage4");
KtModuleFactoryOf<KtPhysicsUpdateStage5> g_stage5("KtPhysicsUpdateStage5");
KtModuleFactoryOf<KtPhysicsUpdateStage6> g_stage6("KtPhysicsUpdateStage6");
KtModuleFactoryOf<KtPhysicsUpdateStage7> g_stage7("KtPhysicsUpdateStage7");

// The stages' callbacks keep the frame's real pace while game time is paused, but the world does
// not step then: a paused race holds its karts where they are (stepping on, they coasted into the
// walls behind the pause page and flew on at the resume).
float realDt(const KtFrameTime& time) { return static_cast<float>(time.realDelta); }
} // namespace

KtErrorCode KtPhysicsUpdateStage::resolveModules(KtModuleSystem* system) {
  m_module = ktFindModule<KtPhysicsSystemModule>(system, "PhysicsSystem");
  KT_FAIL_IF(m_module == nullptr, KtErr::kInvalid, "%s: no \"PhysicsSystem\" physics module", getType()->shortName);
  return 0;
}

KtErrorCode KtPhysicsUpdateStage::initialise() {
  m_world = m_module != nullptr ? m_module->getWorld() : nullptr;
  KT_FAIL_IF(m_world == nullptr, KtErr::kMissingObject, "%s: the physics module has no world", getType()->shortName);
  return 0;
}

KtErrorCode KtPhysicsUpdateStage::updateStep(const KtFrameTime&) { return KtError::setLast(KtErr::kFailed); }

KtErrorCode KtPhysicsUpdateStage1::update(const KtFrameTime& time) {
  const float dt = realDt(time);
  m_world->clearMarkedBodies();
  m_module->runPreStepCallbacks(dt);
  if (time.paused == 0) m_world->step(dt);  // paused: no step begins, the later stages advance none
  return 0;
}

KtErrorCode KtPhysicsUpdateStage2::update(const KtFrameTime& time) {
  m_world->advanceStep();
  m_module->runMidStepCallbacks(realDt(time));
  return 0;
}

KtErrorCode KtPhysicsUpdateStage3::update(const KtFrameTime&) {
  m_world->advanceStep();
  return 0;
}

KtErrorCode KtPhysicsUpdateStage4::update(const KtFrameTime&) {
  m_world->advanceStep();
  return 0;
}

KtErrorCode KtPhysicsUpdateStage5::update(const KtFrameTime&) {
  m_world->advanceStep();
  return 0;
}

KtErrorCode KtPhysicsUpdateStage6::update(const KtFrameTime&) {
  m_world->advanceStep();
  return 0;
}

KtErrorCode KtPhysicsUpdateStage7::update(const KtFrameTime& time) {
  m_world->finishStep();
  m_module->runPostStepCallbacks(realDt(time));
  m_world->notifyBodyListeners();
  return 0;
}
