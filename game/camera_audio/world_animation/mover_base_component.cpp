// The mover settings: properties, the start transform and the carrying broadcaster.
#include "camera_audio/world_animation/mover_base_component.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "physics/components/kt_static_body_component.h"
#include "physics/kt_physics_object.h"
#include "world/render/kt_render_property_reader.h"

#include <cstring>

KT_DEFINE_TYPE(MoverBaseComponent, "MoverBase", &KtGameComponent::s_typeInfo);

void* MoverBaseComponent::getInterface(const KtObjectTypeInfo* type) {
  return type == &KtITransformListener::s_typeInfo ? static_cast<KtITransformListener*>(this) : nullptr;
}

KtErrorCode MoverBaseComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  (void)KtString::copyBounded(name, ctx.name != nullptr ? ctx.name : "", sizeof(name));
  namespace R = KtRenderPropertyReader;
  const KtComponentPropertySources& s = ctx.sources;
  bool complete = R::readByte(s, "AnimTrigger", AnimTrigger);
  running = AnimTrigger;
  complete = R::readText(s, "LoopBehaviour", LoopBehaviour, sizeof(LoopBehaviour)) && complete;
  complete = R::readByte(s, "DestroyOnCollision", DestroyOnCollision) && complete;
  complete = R::readByte(s, "GhostOnCollision", GhostOnCollision) && complete;
  complete = R::readByte(s, "SlowOnCollision", SlowOnCollision) && complete;
  complete = R::readFloat(s, "PushBackStrength", PushBackStrength) && complete;
  complete = R::readFloat(s, "StartSpeed", StartSpeed) && complete;
  complete = R::readByte(s, "StartDisabled", StartDisabled) && complete;
  if (!R::readByte(s, "NetworkHostControlled", NetworkHostControlled))
    return KT_FAIL(KtErr::kBadNumber, "MoverBase %s: no NetworkHostControlled", name);
  KT_FAIL_IF(!complete, KtErr::kBadNumber, "MoverBase %s: a property is missing, its default kept", name);
  return 0;
}

KtWorldObjectComponent* MoverBaseComponent::getObject() const {
  if (parent == nullptr || !KtObjectTypeInfo::isA(parent->getType(), &KtWorldObjectComponent::s_typeInfo)) return nullptr;
  return static_cast<KtWorldObjectComponent*>(parent);
}

KtErrorCode MoverBaseComponent::activate() {
  if (KtWorldObjectComponent* object = getObject()) startTransform = object->transform;
  broadcaster.setTransformQuiet(startTransform);
  pointBodyAt(parent);
  return 0;
}

void MoverBaseComponent::pointBodyAt(KtGameComponentHierarchy* object) {
  auto* body = object != nullptr ? static_cast<KtStaticBodyComponent*>(KtGameObjectInstance::findComponent(object, &KtStaticBodyComponent::s_typeInfo)) : nullptr;
  if (body == nullptr || body->getFixedObject() == nullptr) return;
  for (KtPhysicsGeometry* g = body->getFixedObject()->getFirstGeometry(); g != nullptr; g = g->getNext())
    g->userData = reinterpret_cast<uintptr_t>(object);
}

KtErrorCode MoverBaseComponent::deactivate() {
  running = 0;
  broadcaster.releaseListeners();
  return 0;
}

int32_t MoverBaseComponent::getLoopBehaviour() const {
  static const char* const kNames[] = {"reset", "stop", "loop", "ping pong"};
  for (int32_t i = 0; i < 4; ++i)
    if (std::strncmp(LoopBehaviour, kNames[i], sizeof(LoopBehaviour)) == 0) return i;
  return kReset;
}
