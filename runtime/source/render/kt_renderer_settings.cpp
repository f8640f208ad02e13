// One table of global keys against the settings record's fields, one of the other limits.
#include "render/kt_renderer_settings.h"

#include "base/config/kt_config_store.h"

#include <cstddef>

namespace {

// Ties a config key to the byte offset of the field it fills. readAll accesses that offset as a
// uint32_t, so a field of another type can't be listed here.
struct UnsignedKey {
  const char* key;
  size_t offset;
};

// The field's spelling completes the key: KT_SETTING(messageQueueSize) reads
// "Renderer.Global.messageQueueSize". Renaming a field therefore changes the key looked up.
#define KT_SETTING(field) {"Renderer.Global." #field, offsetof(KtRendererSettings, field)}
const UnsignedKey kGlobalKeys[] = {
    KT_SETTING(deferredContextCount),          KT_SETTING(jobWorkspaceBufferSize),
    KT_SETTING(mainJobChainCommandListCount),  KT_SETTING(jobDescriptorCount),
    KT_SETTING(messageQueueSize),              KT_SETTING(maximumVisibleItemsPerScene),
    KT_SETTING(minimumDrawCallsPerContext),    KT_SETTING(maximumFowardLitObjectsPerScene),
    KT_SETTING(maximumVisibleLightsPerScene),  KT_SETTING(defaultSCBDrawcallMemorySize),
    KT_SETTING(defaultSCBSceneMemorySize),     KT_SETTING(maximumLodGroups),
    KT_SETTING(maximumLodGroupLevels),         KT_SETTING(maximumLodLevels),
};
#undef KT_SETTING

#define KT_LIMIT(key, field) {key, offsetof(KtRendererLimits, field)}
const UnsignedKey kLimitKeys[] = {
    KT_LIMIT("Renderer.Global.displayListPoolSize", displayListPoolSize),
    KT_LIMIT("Renderer.Global.particlePluginPoolSize", particlePluginPoolSize),
    KT_LIMIT("Renderer.maxObjects", maxObjects),
    KT_LIMIT("Renderer.defaultLightmapIntensity", defaultLightmapIntensity),
    KT_LIMIT("Renderer.Resource.maxMeshGroup", resources.maxMeshGroup),
    KT_LIMIT("Renderer.Resource.maxPVS", resources.maxPVS),
    KT_LIMIT("Renderer.Resource.maxModelLOD", resources.maxModelLOD),
    KT_LIMIT("Renderer.Resource.maxModel", resources.maxModel),
    KT_LIMIT("Renderer.Resource.maxDummy", resources.maxDummy),
    KT_LIMIT("Renderer.Resource.maxMaterialType", resources.maxMaterialType),
    KT_LIMIT("Renderer.Resource.maxMaterial", resources.maxMaterial),
    KT_LIMIT("Renderer.maxModels", maxModels),
};
#undef KT_LIMIT

// The keys must come from the table built for Record, since an offset carries no type of its own.
template <class Record>
void readAll(KtConfigStore* store, Record& record, const UnsignedKey* keys, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // The field's present value is passed as the default too, so the record must hold its defaults
    // before this runs.
    auto* field = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(&record) + keys[i].offset);
    // absent or unreadable: the getter has written the default back, which is what we want
    if (store != nullptr) (void)store->getUnsigned(keys[i].key, *field, *field);
  }
}

} // namespace

// With a null store both records keep the caller's values, except for the two counts zeroed below.
void ktReadRendererSettings(KtConfigStore* store, KtRendererSettings& settings, KtRendererLimits& limits) {
  readAll(store, settings, kGlobalKeys, sizeof(kGlobalKeys) / sizeof(kGlobalKeys[0]));
  if (store != nullptr) {
    // the float getter never fails: a missing key keeps the default
    (void)store->getFloat("Renderer.Global.cullingThreshold", settings.cullingThreshold, settings.cullingThreshold);
  }
  // Zeroed after the table read, so configured values for these two never reach the caller; moving
  // this above readAll would let them through.
  settings.maximumFowardLitObjectsPerScene = 0;
  settings.maximumVisibleLightsPerScene = 0;
  readAll(store, limits, kLimitKeys, sizeof(kLimitKeys) / sizeof(kLimitKeys[0]));
}
