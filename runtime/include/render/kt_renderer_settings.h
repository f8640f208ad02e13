// The renderer's limits as read from the configuration: the fifteen global settings in their
// fixed order, and the further counts construction reads.
#pragma once

#include <cstdint>

class KtConfigStore;

struct KtRendererSettings {
  uint32_t deferredContextCount = 20;  // kept; no deferred context is made
  uint32_t jobWorkspaceBufferSize = 0x100000;
  uint32_t mainJobChainCommandListCount = 2048;
  uint32_t jobDescriptorCount = 1280;
  uint32_t messageQueueSize = 0x100000;
  uint32_t maximumVisibleItemsPerScene = 7000;
  uint32_t minimumDrawCallsPerContext = 16;  // kept; not used
  uint32_t maximumFowardLitObjectsPerScene = 4096;
  uint32_t maximumVisibleLightsPerScene = 1024;
  uint32_t defaultSCBDrawcallMemorySize = 409600;
  uint32_t defaultSCBSceneMemorySize = 2048;
  uint32_t maximumLodGroups = 128;
  uint32_t maximumLodGroupLevels = 2;
  uint32_t maximumLodLevels = 128;
  float cullingThreshold = 6.0f;
};

// Resource kinds' pool sizes, in the order the resource loader takes them.
struct KtRendererResourceLimits {
  uint32_t maxMeshGroup = 16;
  uint32_t maxPVS = 1;
  uint32_t maxModelLOD = 16;
  uint32_t maxModel = 16;
  uint32_t maxDummy = 16;
  uint32_t maxMaterialType = 16;
  uint32_t maxMaterial = 16;
};

struct KtRendererLimits {
  uint32_t displayListPoolSize = 0x100000;
  uint32_t particlePluginPoolSize = 0x280000;
  uint32_t maxObjects = 1024;
  uint32_t defaultLightmapIntensity = 128;
  uint32_t maxModels = 1024;
  KtRendererResourceLimits resources;
};

// Reads every "Renderer." key; a missing or unreadable key keeps its default (store may be
// null). The forward-lit and visible-light counts are then forced to 0: this platform builds
// its light plug-in without room for either.
void ktReadRendererSettings(KtConfigStore* store, KtRendererSettings& settings, KtRendererLimits& limits);
