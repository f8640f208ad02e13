// Instance data in a stack arena and one spawn through the world-object control.
#include "track/effects/effect_spawn.h"

#include "base/core/memory/kt_memory_alloc_only.h"
#include "base/math/kt_matrix4.h"
#include "base/value/kt_short_name.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_list.h"
#include "base/value/kt_value_type.h"
#include "world/loading/kt_world_object_control_module.h"

namespace {
// Creates a container and hangs it under root by name. Until addContainer succeeds the new
// container has no owner, so the failure path destroys it here. After an error out must not be
// used, as it may still point at the destroyed container.
KtErrorCode addChild(KtValueList& root, const char* name, KtIValueContainer*& out) {
  if (KtErrorCode code = root.createContainer(4, 0, out)) return code;
  if (KtErrorCode code = root.addContainer(KtShortName(name), out)) {
    out->destroy();
    return code;
  }
  return 0;
}

// Writes the "WorldObject" entry first and then one container per component. The first error stops
// the build and leaves root partly filled, which is why spawn goes on only when the code is 0.
KtErrorCode build(KtValueList& root, std::initializer_list<EffectComponentValues> components) {
  KtIValueContainer* object = nullptr;
  if (KtErrorCode code = addChild(root, "WorldObject", object)) return code;
  KtMatrix4 identity;
  KtValueRef transform(*KtValueType::findByName(KtShortName("matrix4")), &identity);
  // identity is a local of this function while root lives on in the caller, so the value is added
  // as a copy.
  if (KtErrorCode code = object->addValueCopy(KtShortName("transform"), transform)) return code;
  for (const EffectComponentValues& component : components) {
    KtIValueContainer* values = nullptr;
    if (KtErrorCode code = addChild(root, component.component, values)) return code;
    for (const EffectProperty& p : component.properties) {
      const KtValueType* type = KtValueType::findByName(KtShortName(p.type));
      KT_FAIL_IF(type == nullptr, KtErr::kInvalid, "effect spawn: no value type %s", p.type);
      // Properties arrive as text and are parsed by the named type, so a text that fails to parse
      // ends the whole spawn with that error.
      if (KtErrorCode code = values->addValueFromText(KtShortName(p.name), *type, p.text)) return code;
    }
  }
  return 0;
}
} // namespace

KtErrorCode EffectSpawn::spawn(KtWorldObjectControlModule* control, const char* templateName, const char* component,
                               std::initializer_list<EffectProperty> properties, KtWorldObjectHandle& out) {
  // Wraps the single component in a one-element list, so both forms share the same build and
  // failure handling.
  return spawn(control, templateName, {{component, properties}}, out);
}

KtErrorCode EffectSpawn::spawn(KtWorldObjectControlModule* control, const char* templateName,
                               std::initializer_list<EffectComponentValues> components, KtWorldObjectHandle& out) {
  // Cleared before the first check, so a handle left from an earlier spawn cannot be taken for a
  // new object.
  out = nullptr;
  KT_FAIL_IF(control == nullptr, KtErr::kMissingObject, "effect spawn: no world-object control for %s", templateName);
  // Room for the instance data of all components together; longer texts or more components draw on
  // the same 1024 bytes.
  alignas(16) uint8_t scratch[1024];
  KtMemoryAllocOnly arena(scratch, sizeof(scratch), KtPoolParams("EffectSpawn"));
  // Declared outside the inner block so the result outlives the list.
  KtErrorCode code = 0;
  {
    KtValueList root(&arena);
    code = build(root, components);
    // The list is passed by address and is destroyed at the end of this block, so it is valid only
    // during the call.
    if (code == 0) code = control->spawnInstance(templateName, out, &root);
  }  // the list goes before its arena
  return code;
}
