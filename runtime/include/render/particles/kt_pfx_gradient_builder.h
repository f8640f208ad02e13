// Builds the gradient of an advanced emitter description from its points and parameters.
#pragma once

#include <cstdint>

struct KtPfxGradientPoint;
struct KtPfxGradientRecord;

class KtPfxGradientBuilder {
public:
  // points holds KtPfxGradientRecord::kPointCount entries.
  static void build(KtPfxGradientRecord& record, uint32_t first, const KtPfxGradientPoint* points, uint32_t second,
                    uint32_t third);
};
