// Bias defaults of the shadow settings.
#include "render/shadows/kt_shadow_settings.h"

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
