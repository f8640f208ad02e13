// The update-side render skeleton: its create and palette commands.
#include "render/skinning/kt_render_skeleton.h"

#include <cstring>

// Turns skeleton creation and palette updates into commands on a channel: the constructor hands
// over the bone count as the creation description, and setMatrices posts a head followed by the
// rows.
KT_DEFINE_TYPE(KtRenderSkeleton, "RISkeleton", &KtIRnInterface::s_typeInfo);

KtRenderSkeleton::KtRenderSkeleton(KtRnCommandChannel* channel, uint32_t boneCount)
    : KtIRnInterface(channel, &s_typeInfo, &boneCount, sizeof(boneCount)), m_boneCount(boneCount) {}

void KtRenderSkeleton::setMatrices(const float (*rows)[4], uint32_t rowCount) {
  auto* p = static_cast<uint8_t*>(post(KtRenderSkeletonCommand::kPalette, 16 + 16 * rowCount));
  // Without an entry this update is dropped, and the caller is not told.
  if (p == nullptr) return;
  const KtRenderSkeletonPaletteHead head = {rowCount, {0, 0, 0}};
  std::memcpy(p, &head, sizeof(head));
  if (rowCount != 0) std::memcpy(p + 16, rows, 16 * size_t(rowCount));
}
