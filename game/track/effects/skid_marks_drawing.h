// Draws skid-mark strips and shadow blobs with the plain skid-mark and blob materials of the
// renderer's resources: the static strip buffer of 29 segments whose vertices index the point
// pairs, a blob quad, and the parameters the materials' types name.
#pragma once

#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"
#include "track/effects/effect_material.h"

#include <cstdint>

class KtGfx;
class KtGfxVertexBuffer;
class KtRnMaterialResource;
struct AOBlobRecord;
struct SkidMarkStrip;

class SkidMarksDrawing {
public:
  explicit SkidMarksDrawing(KtGfx& device) : m_device(device) {}
  ~SkidMarksDrawing();
  SkidMarksDrawing(const SkidMarksDrawing&) = delete;
  SkidMarksDrawing& operator=(const SkidMarksDrawing&) = delete;

  // The two materials (EffectMaterial::kSkidMark, kBlob) and the buffers; 14 without a material,
  // 12 when the device refuses a buffer (all released).
  [[nodiscard]] KtErrorCode create(KtRnMaterialResource* strip, KtRnMaterialResource* blob);
  // One strip of two points or more, alpha-blended, with 2 x points - 2 triangles.
  [[nodiscard]] KtErrorCode drawStrip(const SkidMarkStrip& strip, const KtMatrix4& viewProjection);
  // One blob record with its parameters.
  [[nodiscard]] KtErrorCode drawBlob(const AOBlobRecord& blob, const KtMatrix4& viewProjection);
  void release();

private:
  KtGfx& m_device;
  EffectMaterial m_strip, m_blob;
  KtGfxVertexBuffer* m_stripBuffer = nullptr;
  KtGfxVertexBuffer* m_blobBuffer = nullptr;
  int32_t m_points = -1, m_alphaFade = -1, m_stripViewProj = -1;
  int32_t m_center = -1, m_tangent = -1, m_binormal = -1, m_blobViewProj = -1, m_mapping = -1, m_tint = -1;
};
