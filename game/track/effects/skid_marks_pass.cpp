// The skid marks' and blobs' place in the main pass.
#include "track/effects/skid_marks_pass.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "track/effects/effect_material.h"
#include "track/effects/skid_marks_drawing.h"
#include "track/effects/skid_marks_renderer.h"
#include "world/render/kt_renderer_module.h"

#include <cmath>

// Feeds skid marks and blobs from the shared renderer state into the render module's passes.
// attach registers drawInPass, which on each call makes sure a drawing exists for the device,
// works out the camera from the view-projection, snapshots the strips and then draws what
// prepareStrip and prepareBlob let through. attach detaches first, so the callback is not
// registered twice, and m_module is set only once registration has worked. detach undoes both the
// registration and the drawing.
bool SkidMarksPass::attach(KtRendererModule* module) {
  detach();
  if (module == nullptr) return false;
  if (module->addPassDrawer(KtRendererModule::PassDrawer::fromMember(this, &SkidMarksPass::drawInPass)) != 0) {
    KtLog::outputArgs("GAME", "SkidMarksPass: no pass for the skid marks; they are not drawn\n");
    return false;
  }
  m_module = module;
  return true;
}

// The callback is removed before the drawing is deleted, so no pass can reach a freed drawing.
// Calling it again is harmless because the pointers are nulled.
void SkidMarksPass::detach() {
  if (m_module != nullptr) m_module->removePassDrawer(KtRendererModule::PassDrawer::fromMember(this, &SkidMarksPass::drawInPass));
  m_module = nullptr;
  if (m_drawing != nullptr) ktPoolDelete(m_heap, m_drawing);
  m_drawing = nullptr;
  m_device = nullptr;
}

bool SkidMarksPass::makeDrawing(KtGfx* device) {
  // The drawing's buffers belong to one device, so another device means a rebuild. m_device alone
  // proves nothing, as it is set before the build has succeeded.
  if (m_drawing != nullptr && m_device == device) return true;
  if (m_drawing != nullptr) ktPoolDelete(m_heap, m_drawing);
  m_drawing = nullptr;
  m_device = device;
  KtRnResourceRegistry* registry = m_module != nullptr ? m_module->getResourceRegistry() : nullptr;
  if (registry == nullptr || EffectMaterial::loadPack(*registry, m_heap) != 0) {
    KtLog::outputArgs("GAME", "SkidMarksPass: no skid-mark materials; skid marks are not drawn\n");
    return false;
  }
  m_drawing = ktPoolNew<SkidMarksDrawing>(m_heap, *device);
  if (m_drawing == nullptr || m_drawing->create(EffectMaterial::find(*registry, EffectMaterial::kSkidMark),
                                                EffectMaterial::find(*registry, EffectMaterial::kBlob),
                                                EffectMaterial::find(*registry, EffectMaterial::kBlobSc)) != 0) {
    KtLog::outputArgs("GAME", "SkidMarksPass: the device refused the skid-mark drawing\n");
    // A drawing whose create failed is dropped, so a non-null m_drawing is one that can draw.
    if (m_drawing != nullptr) ktPoolDelete(m_heap, m_drawing);
    m_drawing = nullptr;
    return false;
  }
  return true;
}

void SkidMarksPass::drawInPass(KtGfx* device, const KtMatrix4& viewProjection) {
  if (m_renderer == nullptr || device == nullptr || m_failed) return;
  if (!makeDrawing(device)) {
    m_failed = true;  // one log line, not one a frame
    return;
  }
  SkidMarkCamera camera;
  cameraOf(viewProjection, camera);
  // The counters are running totals over passes; comparing with the value from before lets the
  // first-drawn lines appear when a total leaves zero.
  const uint32_t stripsBefore = m_stripsDrawn, blobsBefore = m_blobsDrawn;
  const uint32_t strips = m_renderer->takeSnapshot();
  // A strip that is culled or fails to draw is just not counted, and the loop goes on with the
  // rest.
  for (uint32_t i = 0; i < strips; ++i)
    if (m_renderer->prepareStrip(i, camera) && m_drawing->drawStrip(m_renderer->snapshot[i], viewProjection) == 0) ++m_stripsDrawn;
  KtRnResourceRegistry* registry = m_module != nullptr ? m_module->getResourceRegistry() : nullptr;
  for (uint32_t slot = 0; slot < SkidMarksRenderer::kBlobSlots; ++slot) {
    // the selector's material, by the id the blob's asset name gives
    const uint64_t material = m_renderer->prepareBlob(slot, camera);
    if (material == 0) continue;
    // A null look is fine: drawBlob then uses the plain blob material.
    const KtRnMaterialResource* look = registry != nullptr ? EffectMaterial::findByName(*registry, material) : nullptr;
    if (m_drawing->drawBlob(m_renderer->blobs[slot], viewProjection, look) == 0) ++m_blobsDrawn;
  }
  if (stripsBefore == 0 && m_stripsDrawn != 0) KtLog::outputArgs("GAME", "SkidMarksPass: first skid mark drawn\n");
  if (blobsBefore == 0 && m_blobsDrawn != 0) KtLog::outputArgs("GAME", "SkidMarksPass: first blob drawn\n");
}

void SkidMarksPass::cameraOf(const KtMatrix4& vp, SkidMarkCamera& out) {
  // Rows of the matrix as planes: left, right, bottom, top, near (depth 0), far.
  auto row = [&](int r) {
    // The matrix is stored by columns, so one row is gathered from the same component of each. Row
    // r times (p, 1) gives that clip coordinate of p.
    return KtVector4{(&vp.col[0].x)[r], (&vp.col[1].x)[r], (&vp.col[2].x)[r], (&vp.col[3].x)[r]};
  };
  const KtVector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  auto plus = [](const KtVector4& a, const KtVector4& b, float s) {
    return KtVector4{a.x + s * b.x, a.y + s * b.y, a.z + s * b.z, a.w + s * b.w};
  };
  // A point is inside when -w < x < w, which gives w + x > 0 and w - x > 0, and likewise for y.
  // Clip x -3 with w 2 gives -1, so the point lies outside the left plane.
  out.planes[0] = plus(r3, r0, 1.0f);
  out.planes[1] = plus(r3, r0, -1.0f);
  out.planes[2] = plus(r3, r1, 1.0f);
  out.planes[3] = plus(r3, r1, -1.0f);
  // Depth starts at 0, so the near test is z > 0 by itself and needs no w row.
  out.planes[4] = r2;
  out.planes[5] = plus(r3, r2, -1.0f);
  // unit normals: a sphere's radius compares with the planes' distances
  for (KtVector4& p : out.planes) {
    const float l = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    if (l > 0.0f) p = {p.x / l, p.y / l, p.z / l, p.w / l};
  }
  // The eye is where the x, y and w rows all vanish: three planes through one point.
  const float a[3][3] = {{r0.x, r0.y, r0.z}, {r1.x, r1.y, r1.z}, {r3.x, r3.y, r3.z}};
  const float b[3] = {-r0.w, -r1.w, -r3.w};
  const float det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                    a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  if (std::fabs(det) < 1e-12f) {
    out.position = {0.0f, 0.0f, 0.0f, 0.0f};  // not a perspective view: no distance to fade by
    return;
  }
  // Cramer's rule: the column for the wanted coordinate is replaced by b, and the determinant is
  // divided by det. With rows (1,0,0,-5), (0,1,0,0) and (0,0,1,0), det is 1 and x comes out as 5.
  auto solve = [&](int column) {
    float m[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m[i][j] = j == column ? b[i] : a[i][j];
    return (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
            m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0])) / det;
  };
  out.position = {solve(0), solve(1), solve(2), 0.0f};
}
