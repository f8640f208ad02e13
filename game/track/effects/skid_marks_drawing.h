// Draws skid-mark strips and shadow blobs on a graphics device: the static strip buffer of 29
// segments whose vertices index the point pairs, a blob quad, and their shaders.
#pragma once

#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"

#include <cstdint>

class KtGfx;
class KtGfxBlendState;
class KtGfxBoundVertexShader;
class KtGfxPSConstantBlock;
class KtGfxPixelShader;
class KtGfxVSConstantBlock;
class KtGfxVertexBuffer;
class KtGfxVertexLayout;
class KtGfxVertexShader;
struct AOBlobRecord;
struct SkidMarkStrip;

class SkidMarksDrawing {
public:
  // The GLSL ES sources of the two shader pairs.
  struct Sources {
    const char* stripVertex;
    const char* stripPixel;
    const char* blobVertex;
    const char* blobPixel;
  };

  explicit SkidMarksDrawing(KtGfx& device) : m_device(device) {}
  ~SkidMarksDrawing();
  SkidMarksDrawing(const SkidMarksDrawing&) = delete;
  SkidMarksDrawing& operator=(const SkidMarksDrawing&) = delete;

  // Buffers, layouts, constant blocks and shaders; 12 when the device refuses one (all released).
  [[nodiscard]] KtErrorCode create(const Sources& sources);
  // One strip of two points or more, alpha-blended, with 2 x points - 2 triangles.
  [[nodiscard]] KtErrorCode drawStrip(const SkidMarkStrip& strip, const KtMatrix4& viewProjection);
  // One blob record with its parameters.
  [[nodiscard]] KtErrorCode drawBlob(const AOBlobRecord& blob, const KtMatrix4& viewProjection);
  void release();

private:
  struct Pair {
    KtGfxVertexShader* vs = nullptr;
    KtGfxPixelShader* ps = nullptr;
    KtGfxVertexLayout* layout = nullptr;
    KtGfxBoundVertexShader* bound = nullptr;
    KtGfxVertexBuffer* buffer = nullptr;
    KtGfxVSConstantBlock* vsBlock = nullptr;
    KtGfxPSConstantBlock* psBlock = nullptr;
  };
  void releasePair(Pair& pair);

  KtGfx& m_device;
  Pair m_strip;
  Pair m_blob;
  KtGfxBlendState* m_blend = nullptr;
};
