// Property lookup over the three levels of a component's settings.
#include "world/kt_component_init_context.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/math/kt_matrix4.h"
#include "base/value/kt_ivalue_container.h"
#include "base/value/kt_short_name.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_type.h"
#include "storage/asset/kt_dst_asset_manager.h"
#include "world/kt_game_object_definitions.h"

#include <cstring>

bool KtWorldObjectId::isZero() const { return *this == KtWorldObjectId{}; }

KtValue* KtComponentPropertySources::findProperty(const KtShortName& name) const {
  KtIValueContainer* const levels[3] = {spawnSet, instanceSet, templateDefaults};
  for (KtIValueContainer* level : levels) {
    if (level == nullptr) continue;
    if (KtValue* value = level->findValue(name)) return value;
  }
  return nullptr;
}

KtErrorCode KtComponentPropertySources::readProperty(const KtShortName& name, char* out, uint32_t capacity) const {
  const KtValue* value = findProperty(name);
  if (value == nullptr) return KtError::setLast(KtErr::kBadNumber);
  return value->toText(out, capacity);
}

bool KtComponentPropertySources::readMatrix(const char* name, KtMatrix4& out) const {
  const KtValue* value = findProperty(KtShortName(name));
  if (value == nullptr || std::strcmp(value->getType()->name.text, "matrix4") != 0) return false;
  std::memcpy(static_cast<void*>(&out), value->getConstData(), sizeof(out));
  return true;
}

KtComponentInitContext::~KtComponentInitContext() {
  if (instanceOverrides != nullptr) {
    instanceOverrides->~KtIValueContainer();
    // tear-down: the memory goes back and nothing is left to report to
    (void)allocator->deallocate(instanceOverrides);
  }
  // tear-down: the memory goes back and nothing is left to report to
  if (name != nullptr) (void)allocator->deallocate(name);
}

KtErrorCode KtComponentInitContext::setName(const char* text) {
  const uint32_t length = static_cast<uint32_t>(KtString::length(text));
  char* copy = static_cast<char*>(allocator->allocateAligned(length + 1, 1));
  if (copy == nullptr) return KtError::setLast(KtErr::kNoMemory);
  std::memcpy(copy, text, length + 1);
  // the old name is being replaced; a failed free leaves nothing to undo
  if (name != nullptr) (void)allocator->deallocate(name);
  name = copy;
  return 0;
}

KtErrorCode KtComponentInitContext::reportMissingProperty(KtErrorCode code, const KtShortName& property,
                                                          const KtValueType* expectedType) const {
  KtLog::outputArgs("ENGINE", "%s: property %s (%s) is missing\n", name != nullptr ? name : "?", property.text,
                    expectedType != nullptr ? expectedType->name.text : "?");
  return KtError::setLast(code);
}

void KtComponentInitContext::resolveSources(const KtShortName& component) {
  KtIValueContainer* defaults = objectTemplate != nullptr ? objectTemplate->defaults : nullptr;
  sources.templateDefaults = defaults != nullptr ? defaults->findContainer(component) : nullptr;
  sources.instanceSet = instanceOverrides != nullptr ? instanceOverrides->findContainer(component) : nullptr;
  sources.spawnSet = spawnOverrides != nullptr ? spawnOverrides->findContainer(component) : nullptr;
}

KtDSTAsset* KtComponentAssetResolver::findAsset(KtAssetGuid guid) {
  return m_manager != nullptr ? m_manager->findAsset(&guid) : nullptr;
}
