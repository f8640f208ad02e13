// Draws the skid marks and shadow blobs in the renderer's main pass: the strips the snapshot
// keeps and the blobs inside the main camera's frustum, faded by distance, with the plain
// skid-mark and blob materials of the effect pack (EffectMaterial).
#pragma once

#include "base/math/kt_matrix4.h"

#include <cstdint>

class KtGfx;
class KtIAllocPool;
class KtRendererModule;
class SkidMarksDrawing;
class SkidMarksRenderer;
struct SkidMarkCamera;

class SkidMarksPass {
public:
  SkidMarksPass(KtIAllocPool* heap, SkidMarksRenderer* renderer) : m_heap(heap), m_renderer(renderer) {}
  ~SkidMarksPass() { detach(); }
  SkidMarksPass(const SkidMarksPass&) = delete;
  SkidMarksPass& operator=(const SkidMarksPass&) = delete;

  // Joins the renderer module's main pass; false (logged) when it has no room.
  bool attach(KtRendererModule* module);
  void detach();
  void drawInPass(KtGfx* device, const KtMatrix4& viewProjection);
  uint32_t getStripsDrawn() const { return m_stripsDrawn; }
  uint32_t getBlobsDrawn() const { return m_blobsDrawn; }

  // The camera's six frustum planes (inside: plane . (p, 1) > 0, depth from 0 to 1) and its
  // position, from a perspective view-projection.
  static void cameraOf(const KtMatrix4& viewProjection, SkidMarkCamera& out);

private:
  bool makeDrawing(KtGfx* device);

  KtIAllocPool* m_heap;
  SkidMarksRenderer* m_renderer;
  KtRendererModule* m_module = nullptr;
  SkidMarksDrawing* m_drawing = nullptr;
  KtGfx* m_device = nullptr;
  bool m_failed = false;
  uint32_t m_stripsDrawn = 0;
  uint32_t m_blobsDrawn = 0;
};
