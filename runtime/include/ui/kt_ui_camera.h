// The UI's named cameras ("camera0" ... one per viewport): what places UI elements in 3-D, turns
// a screen point into a world ray and projects world points to the screen. Records live as long
// as the table, so pointers handed out stay valid.
#pragma once

#include "base/containers/kt_hash_map.h"
#include "base/math/kt_frustum.h"
#include "base/math/kt_matrix4.h"
#include "base/math/kt_quaternion.h"
#include "base/math/kt_vector4.h"

#include <cstdint>

class KtIUIServices;

// The layout other UI code reads and whose lens fields it may write.
struct alignas(16) KtUICamera {
  KtMatrix4 world;  // camera to world
  KtMatrix4 view;   // inverse of world
  KtMatrix4 projection;
  KtMatrix4 inverseProjection;
  KtMatrix4 viewProjection;  // projection x view
  KtMatrix4 inverseViewProjection;
  float viewport[4];  // as given; not used here
  float aspect;       // width / height
  float fovY;         // radians
  float nearZ;
  float farZ;
  KtVector4 position;  // w not used
  KtQuaternion orientation;
  KtFrustum frustum;  // of viewProjection
  char name[128];     // cut to 127 characters
};

class KtUICameraTable {
public:
  static constexpr uint32_t kMaxCameras = 0xFFFF;

  // Records and the map's nodes come from the provider's UI pool.
  explicit KtUICameraTable(KtIUIServices* provider);
  ~KtUICameraTable();
  KtUICameraTable(const KtUICameraTable&) = delete;
  KtUICameraTable& operator=(const KtUICameraTable&) = delete;

  // The camera of that name (djb2 of the whole name, case-sensitive), or null before its first set.
  KtUICamera* findCamera(const char* name);
  // Makes the record on first use and computes it. A record the table cannot keep (no room) is
  // still computed and handed back, but cannot be found; null only when no record could be had.
  KtUICamera* setCamera(const char* name, const float viewport[4], float fovY, float aspect, float nearZ, float farZ,
                        const KtVector4& position, const KtQuaternion& orientation);
  uint32_t count() const { return m_map.count(); }
  // Calls visit(camera) for each, in the map's order.
  template <class Visit>
  void forEach(Visit visit) {
    for (auto& pair : m_map) visit(*pair.value);
  }

  // Screen point {x, y} from 0 to 1 across the viewport, y downwards: the ray from the near plane
  // (origin w 1) and its unit direction (w 0; zero when the planes meet).
  static void screenPointToRay(const KtUICamera& camera, float x, float y, KtVector4& origin, KtVector4& direction);
  // Normalised device coordinates (w 1) of the world point (x, y, z); y runs upwards.
  static void projectPoint(KtVector4& out, const KtUICamera& camera, float x, float y, float z);
  // Fills every derived field of camera from its lens, position and orientation.
  static void compute(KtUICamera& camera);

private:
  KtIUIServices* m_provider;
  KtHashMap<uint32_t, KtUICamera*> m_map;
  KtUICamera* m_unkept = nullptr;  // the last record the table had no room for
};
