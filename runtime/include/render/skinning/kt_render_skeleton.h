// The update side of a render skeleton ("RISkeleton"): creates the render-side skeleton with a
// bone count and posts palettes to it, three rows of four floats per bone.
#pragma once

#include "render/kt_i_rn_interface.h"

#include <cstdint>

class KtRnCommandChannel;

namespace KtRenderSkeletonCommand {
inline constexpr uint32_t kPalette = 2;
} // namespace KtRenderSkeletonCommand

// The palette command's head; the rows follow it.
struct KtRenderSkeletonPaletteHead {
  uint32_t rowCount;
  uint32_t padding[3];
};

class KtRenderSkeleton final : public KtIRnInterface {
  KT_DECLARE_TYPE()

public:
  // Posts the create command with the bone count; a null channel posts nothing.
  KtRenderSkeleton(KtRnCommandChannel* channel, uint32_t boneCount);
  // rows: rowCount rows of four floats.
  void setMatrices(const float (*rows)[4], uint32_t rowCount);
  uint32_t getBoneCount() const { return m_boneCount; }

private:
  uint32_t m_boneCount;
};
