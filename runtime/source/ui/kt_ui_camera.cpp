// The UI's named cameras.
#include "ui/kt_ui_camera.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/text/kt_hash.h"
#include "ui/kt_ui_services.h"

#include <cmath>
#include <cstring>

// Keeps camera records in pool blocks, listed in a map under the djb2 hash of their name. Setting
// a camera finds or allocates its record, stores lens and pose, then derives the matrices and the
// frustum from them at once, so the ray and projection helpers work on a finished record and touch
// no table state. The map holds pointers, so a listed record keeps its address for the table's
// life and setting the same name again rewrites it in place.
KtUICameraTable::KtUICameraTable(KtIUIServices* provider) : m_provider(provider), m_map(provider->getUIPool()) {
  m_map.setMaxCount(kMaxCameras);
}

KtUICameraTable::~KtUICameraTable() {
  KtIAllocPool* pool = m_provider->getUIPool();
  // The records are zeroed pool memory that was never constructed, so giving the block back is
  // enough and no destructor runs.
  for (auto& pair : m_map) (void)pool->deallocate(pair.value);
  if (m_unkept != nullptr) (void)pool->deallocate(m_unkept);
  m_map.clear();
}

KtUICamera* KtUICameraTable::findCamera(const char* name) {
  KtUICamera** found = m_map.find(KtHash::djb2(name));
  return found != nullptr ? *found : nullptr;
}

// A returned pointer to a listed record stays good until the table goes. One that could not be
// listed lasts only until the next camera that cannot be listed.
KtUICamera* KtUICameraTable::setCamera(const char* name, const float viewport[4], float fovY, float aspect,
                                       float nearZ, float farZ, const KtVector4& position,
                                       const KtQuaternion& orientation) {
  KtUICamera* camera = findCamera(name);
  if (camera == nullptr) {
    KtIAllocPool* pool = m_provider->getUIPool();
    void* block = pool->allocateAligned(sizeof(KtUICamera), alignof(KtUICamera));
    if (block == nullptr) {
      (void)KT_FAIL(KtErr::kNoMemory, "UI: no room for camera %.32s", name);
      return nullptr;
    }
    std::memset(block, 0, sizeof(KtUICamera));
    camera = static_cast<KtUICamera*>(block);
    if (m_map.insert(KtHash::djb2(name), camera) != 0) {
      // Computed all the same for this caller; only the last such record is kept, to be freed.
      if (m_unkept != nullptr) (void)pool->deallocate(m_unkept);
      m_unkept = camera;
    }
  }
  (void)KtString::copyBounded(camera->name, name, sizeof(camera->name));
  std::memcpy(camera->viewport, viewport, sizeof(camera->viewport));
  camera->fovY = fovY;
  camera->aspect = aspect;
  camera->nearZ = nearZ;
  camera->farZ = farZ;
  camera->position = position;
  camera->orientation = orientation;
  // Must come after all the stores above: nothing is derived later on demand.
  compute(*camera);
  return camera;
}

void KtUICameraTable::compute(KtUICamera& c) {
  // The orientation is used as given: a quaternion that is not unit scales and shears the axes.
  const float x = c.orientation.x, y = c.orientation.y, z = c.orientation.z, w = c.orientation.w;
  c.world.col[0] = {1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y), 0};
  c.world.col[1] = {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x), 0};
  c.world.col[2] = {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y), 0};
  c.world.col[3] = {c.position.x, c.position.y, c.position.z, 1};
  // This is the cotangent of half the field of view, since tan(pi/2 - a) = cot(a). A fovY of pi/2
  // gives f = 1.
  const float f = std::tan(1.5707964f - c.fovY / 2);
  const float depth = c.nearZ - c.farZ;
  c.projection.col[0] = {f / c.aspect, 0, 0, 0};
  c.projection.col[1] = {0, f, 0, 0};
  // Depth runs from 0 at the near plane to 1 at the far one, looking down -z. With near 1 and far
  // 101, both z terms are -1.01: z = -1 gives 1.01 - 1.01 = 0, and z = -101 gives 101 over w =
  // 101. The two distances must differ and aspect must not be 0.
  c.projection.col[2] = {0, 0, c.farZ / depth, -1};
  c.projection.col[3] = {0, 0, c.nearZ * c.farZ / depth, 0};
  KtMatrix4::invert(c.inverseProjection, c.projection);
  // From here each result feeds the next: world to view, view to viewProjection, and that to its
  // inverse and the frustum.
  KtMatrix4::invert(c.view, c.world);
  KtMatrix4::multiply(c.viewProjection, c.projection, c.view);
  KtMatrix4::invert(c.inverseViewProjection, c.viewProjection);
  c.frustum.setFromMatrix(c.viewProjection, 0);
}

namespace {
KtVector4 divideByW(const KtVector4& v) {
  const float r = 1.0f / v.w;
  return {v.x * r, v.y * r, v.z * r, 1.0f};
}
} // namespace

void KtUICameraTable::screenPointToRay(const KtUICamera& camera, float x, float y, KtVector4& origin,
                                       KtVector4& direction) {
  // x and y are fractions of the view with 0, 0 at the top left, so y is flipped: 0.25, 0.75
  // becomes -0.5, -0.5.
  const float nx = 2 * x - 1;
  const float ny = 1 - 2 * y;
  KtVector4 nearPoint;
  KtVector4 farPoint;
  KtMatrix4::transformVector4(nearPoint, camera.inverseViewProjection, {nx, ny, 0, 1});
  KtMatrix4::transformVector4(farPoint, camera.inverseViewProjection, {nx, ny, 1, 1});
  origin = divideByW(nearPoint);
  farPoint = divideByW(farPoint);
  const KtVector4 d{farPoint.x - origin.x, farPoint.y - origin.y, farPoint.z - origin.z, 0};
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // Coinciding points give a zero direction instead of a division by 0.
  direction = length > 0 ? KtVector4{d.x / length, d.y / length, d.z / length, 0} : KtVector4{};
}

// The result has x and y from -1 to 1 inside the view with y up, not the 0 to 1 fractions
// screenPointToRay takes.
void KtUICameraTable::projectPoint(KtVector4& out, const KtUICamera& camera, float x, float y, float z) {
  KtVector4 clip;
  KtMatrix4::transformVector4(clip, camera.viewProjection, {x, y, z, 1});
  out = divideByW(clip);
}
