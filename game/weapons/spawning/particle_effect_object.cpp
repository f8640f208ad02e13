// Describing a particle effect object: the world object's transform and the effect's pack, name
// and start.
#include "weapons/spawning/particle_effect_object.h"

#include "base/math/kt_matrix4.h"
#include "base/text/kt_hash.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_map.h"
#include "base/value/kt_value_type.h"
#include "weapons/spawning/race_object_control.h"

namespace {
// Adds a value of the named type from its payload; false when it could not be added.
bool addValue(KtIValueContainer& to, const char* name, const char* type, const void* payload) {
  // An unknown type name ends here with false, before a KtOwnedValue could be built from a null
  // kind.
  const KtValueType* kind = KtValueType::findByName(KtShortName(type));
  if (kind == nullptr) return false;
  KtOwnedValue value(*kind);
  value.set(payload);
  return to.addValueCopy(KtShortName(name), value) == 0;
}
} // namespace

KtWorldObjectHandle ParticleEffectObject::make(RaceObjectControl* control, KtIAllocPool* heap, const char* effectName,
                                               uint32_t autoStart, const KtMatrix4& transform) {
  KtValueMap description(heap);
  KtIValueContainer* object = nullptr;
  KtIValueContainer* effect = nullptr;
  const uint64_t pack = KtHash::md5Id64(kParticlePack);
  // The "uint8" value is read through a pointer, so the flag is first narrowed to one byte holding
  // 0 or 1. An autoStart of 256 gives 1 here, where a plain cast to a byte would give 0.
  const uint8_t start = autoStart != 0 ? 1 : 0;
  bool built = description.createContainer(1, 0, object) == 0 && addValue(*object, "transform", "matrix4", &transform) &&
               description.addContainer(KtShortName("WorldObject"), object) == 0;
  // A container belongs to this function until addContainer succeeds. After a failure on the way
  // there it has to be destroyed by hand; after success the description holds it.
  if (!built && object != nullptr) object->destroy();
  built = built && description.createContainer(3, 0, effect) == 0 && addValue(*effect, "particlePackGuid", "uint64", &pack) &&
          effect->addValueFromText(KtShortName("effectName"), *KtValueType::findByName(KtShortName("dstring")), effectName) == 0 &&
          addValue(*effect, "autoStart", "uint8", &start) && description.addContainer(KtShortName("ParticleEffect"), effect) == 0;
  // When the WorldObject half failed, the && chain never created the effect container, so effect
  // is still null and there is nothing to destroy.
  if (!built && effect != nullptr) effect->destroy();
  return built && control != nullptr ? control->make("ParticleEffect", &description) : nullptr;
}
