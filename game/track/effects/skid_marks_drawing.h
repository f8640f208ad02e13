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

  // The materials (EffectMaterial::kSkidMark, kBlob and, when given, kBlobSc) and the buffers; 14
  // without the strip's or the blob's material, 12 when the device refuses a buffer (all released).
  [[nodiscard]] KtErrorCode create(KtRnMaterialResource* strip, KtRnMaterialResource* blob,
                                   KtRnMaterialResource* blobSc = nullptr);
  // One strip of two points or more, alpha-blended, with 2 x points - 2 triangles.
  [[nodiscard]] KtErrorCode drawStrip(const SkidMarkStrip& strip, const KtMatrix4& viewProjection);
  // One blob record with its parameters, in material when that is the "_sc" blob's, else in the
  // plain blob's.
  [[nodiscard]] KtErrorCode drawBlob(const AOBlobRecord& blob, const KtMatrix4& viewProjection,
                                     const KtRnMaterialResource* material = nullptr);
  void release();

private:
  KtGfx& m_device;
  // A blob material and where its shaders take the blob's parameters.
  struct BlobLook {
    EffectMaterial material;
    int32_t center = -1, tangent = -1, binormal = -1, viewProj = -1, mapping = -1, tint = -1;
    void use(const KtRnMaterialResource* m);
  };
  EffectMaterial m_strip;
  BlobLook m_blobs[2];  // plain, "_sc"
  KtGfxVertexBuffer* m_stripBuffer = nullptr;
  KtGfxVertexBuffer* m_blobBuffer = nullptr;
  int32_t m_points = -1, m_alphaFade = -1, m_stripViewProj = -1;
};
