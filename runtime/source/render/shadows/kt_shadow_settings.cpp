// Bias defaults of the shadow settings, and the settings a scene-settings record asks for.
#include "render/shadows/kt_shadow_settings.h"

#include "base/core/kt_log.h"
#include "render/kt_render_scene_settings.h"

#include <cstring>

void KtShadowSettings::applyBiasDefaults() {
  for (KtShadowMapSettings& map : maps) {
    if (map.mapKind == KtShadowMapSettings::kDepth) {
      map.bias = 0.00025f;
      map.biasFactor = 1.2f;
    }
    // spots are forced to depth maps later; their bias is their own
    if (map.kind == KtShadowMapSettings::kSpot) {
      map.bias = 0.0025f;
      map.biasFactor = 1.25f;
    }
  }
}

namespace {

void readShadowItem(const uint8_t* item, KtShadowMapSettings& map) {
  uint16_t size[2] = {};
  std::memcpy(size, item, sizeof(size));
  if (size[0] != 0) map.width = size[0];
  if (size[1] != 0) map.height = size[1];
  // an unknown map kind is a depth map, as the descriptors name it
  map.mapKind = item[4] <= KtShadowMapSettings::kLinear ? uint32_t(item[4]) : uint32_t(KtShadowMapSettings::kDepth);
  map.preFilter = item[5];
  map.precision = item[6];
}

} // namespace

KtShadowSettings KtShadowSettings::fromScene(const KtSceneSettings& scene) {
  KtShadowSettings settings;
  uint32_t n = 0;
  for (uint32_t i = 0; i < scene.count8 && i < 8 && n < 4; ++i, ++n) {
    settings.maps[n].kind = KtShadowMapSettings::kSpot;
    readShadowItem(scene.items8[i], settings.maps[n]);
  }
  for (uint32_t i = 0; i < scene.count28 && i < 8 && n < 4; ++i, ++n) {
    KtShadowMapSettings& map = settings.maps[n];
    map.kind = KtShadowMapSettings::kCascade;
    readShadowItem(scene.items28[i], map);
    std::memcpy(&map.parameters[0], scene.items28[i] + 8, 4);
    std::memcpy(&map.parameters[1], scene.items28[i] + 12, 4);
  }
  if (uint32_t(scene.count8) + scene.count28 > 4)
    KtLog::outputArgs("ENGINE", "shadows: %u spot and %u cascade entries, the first 4 kept\n", scene.count8,
                      scene.count28);
  settings.mask = scene.flags[5] != 0 ? 1 : 0;
  return settings;
}
