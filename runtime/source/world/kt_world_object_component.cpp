// The world-object component: transform from the property levels, listeners, saved matrix.
#include "world/kt_world_object_component.h"

#include "base/core/kt_log.h"
#include "base/value/kt_ivalue_container.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_type.h"
#include "storage/archive/kt_archive_reader.h"
#include "storage/archive/kt_archive_writer.h"
#include "world/kt_component_init_context.h"
#include "world/kt_property_store.h"

#include <cstring>

// Gives a world object a matrix and tells its children when it changes. The matrix comes from the
// "transform" property at initialise or from an archive at restore, and is published to the
// property store with a callback on "update-thread". A write through the store waits in that
// thread's queue; its flush copies the matrix in and then calls notifyListeners, which activate
// also calls once at the start.
KT_DEFINE_TYPE(KtWorldObjectComponent, "WorldObject", &KtGameComponentHierarchy::s_typeInfo);
KtObjectTypeInfo KtITransformListener::s_typeInfo;
static KtObjectTypeInfo* const kt_typeReg_KtITransformListener =
    KtObjectTypeInfo::registerInterface(&KtITransformListener::s_typeInfo, "ITransListener", "KtITransformListener");

namespace {
// Looked up once and kept, so "matrix4" has to be registered before the first call.
const KtValueType& matrixType() {
  static const KtValueType* type = KtValueType::findByName(KtShortName("matrix4"));
  return *type;
}
} // namespace

KtErrorCode KtWorldObjectComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponentHierarchy::initialise(ctx, assets)) return code;
  const KtValue* value = ctx.sources.findProperty(KtShortName("transform"));
  // Types are compared by address; a match also vouches for the size copied.
  if (value != nullptr && value->getType() == &matrixType())
    std::memcpy(static_cast<void*>(&transform), value->getConstData(), sizeof(transform));
  else if (value != nullptr)
    KtLog::outputArgs("ENGINE", "%s: \"transform\" is a %s, not a matrix4: left at the identity\n",
                      ctx.name != nullptr ? ctx.name : "?", value->getType()->name.text);
  return 0;
}

KtErrorCode KtWorldObjectComponent::activate() {
  if (KtErrorCode code = KtGameComponentHierarchy::activate()) return code;
  notifyListeners();
  return 0;
}

void KtWorldObjectComponent::notifyListeners() {
  for (uint32_t i = 0; i < childCount; ++i) {
    void* listener = children[i]->getInterface(&KtITransformListener::s_typeInfo);
    if (listener != nullptr) static_cast<KtITransformListener*>(listener)->onTransformChanged(transform);
  }
}

// Base data goes first, then the matrix; restore has to read in the same order.
KtErrorCode KtWorldObjectComponent::store(KtArchiveWriter& out) {
  if (KtErrorCode code = KtGameComponentHierarchy::store(out)) return code;
  KtValueRef value(matrixType(), &transform);
  return out.writeValue(value);
}

KtErrorCode KtWorldObjectComponent::restore(KtArchiveReader& in) {
  if (KtErrorCode code = KtGameComponentHierarchy::restore(in)) return code;
  // value refers to transform itself, so reading fills it in place; no listener is told here.
  KtValueRef value(matrixType(), &transform);
  return in.readValue(value);
}

KtErrorCode KtWorldObjectComponent::publishProperties(KtPropertyStore& store, KtPropertyPath& path, uint32_t flags) {
  // publishing is best-effort; a missing property just stays unset
  (void)KtGameComponentHierarchy::publishProperties(store, path, flags);
  // The callback comes first because its id is needed to publish the value. The delegate holds
  // this component, so the object must be unregistered before the component goes.
  const uint32_t callback = store.registerCallback(
      path, "transform", KtDelegate<void()>::fromMember(this, &KtWorldObjectComponent::notifyListeners),
      "update-thread");
  if (callback == 0) return KT_FAIL(KtErr::kNotFound, "%s: the transform callback was refused", name.text);
  return store.publishValueWithCallback(path, "transform", &transform, sizeof(transform), callback, "update-thread");
}

KtGameComponent* KtWorldObjectComponentFactory::createComponent() {
  auto* component = ktPoolNew<KtWorldObjectComponent>(owner);
  if (component != nullptr) component->attachSystem = attachSystem;
  return component;
}
