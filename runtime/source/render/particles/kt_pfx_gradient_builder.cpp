// The gradient builder: records the points and parameters an advanced emitter's gradient uses.
#include "render/particles/kt_pfx_gradient_builder.h"

#include "render/particles/kt_pfx_emitter_description.h"

void KtPfxGradientBuilder::build(KtPfxGradientRecord& record, uint32_t first, const KtPfxGradientPoint* points,
                                 uint32_t second, uint32_t third) {
  for (uint32_t i = 0; i < KtPfxGradientRecord::kPointCount; ++i) record.points[i] = points[i];
  record.parameters[0] = first;
  record.parameters[1] = second;
  record.parameters[2] = third;
}
