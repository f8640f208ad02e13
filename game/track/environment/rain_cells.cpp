/*
 * Samples every track volume at a grid of points seen from above and files each point under the
 * key of the square cell it falls in, so neighbouring volumes share cells. The map holds the cells
 * by key while a separate list holds the keys in the order found; the two must always have the
 * same keys, since indexed access goes through the list into the map. Lookups by position use the
 * extent of the last build and find nothing before one.
 */
#include "track/environment/rain_cells.h"

#include "track/environment/environment_renderer.h"
#include "track/track_space.h"
#include "track/track_space_volume.h"
#include "ui/utils/utils.h"

#include <algorithm>
#include <cmath>

KtErrorCode RainCells::build(const TrackSpace& space, float extent) {
  // The negated comparison also refuses a NaN extent.
  KT_FAIL_IF(!(extent > 0.0f), KtErr::kInvalid, "rain cells: extent %g", double(extent));
  clear();
  m_extent = extent;
  if (KtErrorCode code = m_order.setCapacity(16, KtVector<uint32_t>::kUnbounded)) return code;
  for (const TrackSpaceVolumeList* route : space.routes) {
    for (const TrackSpaceVolume* v : route->volumes) {
      const KtVector4& start = v->getStartTransform().col[3];
      const KtVector4& end = v->getEndTransform().col[3];
      const KtVector4& side = v->getStartTransform().col[0];
      const float halfWidth = std::max(std::fabs(v->getWidth(0)), std::fabs(v->getWidth(1)));
      const float dx = end.x - start.x, dz = end.z - start.z;
      // Length is measured in x and z only, so a slope adds no steps. With extent 10, a volume 25
      // long and 6 in half width takes 3 steps along and 2 across, which is 4 by 3 points and at
      // most 12 cells.
      const double alongSteps = std::ceil(std::sqrt(double(dx) * dx + double(dz) * dz) / extent);
      const double acrossSteps = std::ceil(2.0 * halfWidth / extent);
      // A volume too big for its cells is refused, not walked for ever (nor cast past 32 bits).
      KT_FAIL_IF(!((alongSteps + 1.0) * (acrossSteps + 1.0) <= double(kMaxCellsPerVolume)), KtErr::kOutOfRange,
                 "rain cells: volume %u spans %g by %g cells of %g m (at most %u)", uint32_t(v->id), alongSteps,
                 acrossSteps, double(extent), kMaxCellsPerVolume);
      const uint32_t along = uint32_t(alongSteps), across = uint32_t(acrossSteps);
      RainCell cell;
      cell.planes[0] = v->getTrackSidePlane(0);
      cell.planes[1] = v->getTrackSidePlane(1);
      cell.planeMask = 3;
      for (uint32_t i = 0; i <= along; ++i) {
        // Zero steps means start and end coincide from above; the single row then sits at the
        // start and the division by 0 is avoided.
        const float t = along != 0 ? float(i) / float(along) : 0.0f;
        for (uint32_t k = 0; k <= across; ++k) {
          const float s = across != 0 ? -halfWidth + 2.0f * halfWidth * float(k) / float(across) : 0.0f;
          const float x = start.x + t * dx + s * side.x;
          const float z = start.z + t * dz + s * side.z;
          const uint32_t key = EnvironmentRenderer::rainCellKey(x, z, extent);
          // The first volume to reach a cell keeps it; later ones do not replace its planes.
          if (m_cells.find(key) != nullptr) continue;
          if (KtErrorCode code = m_cells.insert(key, cell)) return code;
          // If the key cannot be listed, the cell is taken out of the map again to keep both in
          // step.
          if (KtErrorCode code = m_order.append(key)) {
            (void)m_cells.erase(key);
            return code;
          }
          ++m_count;
        }
      }
    }
  }
  return 0;
}

void RainCells::clear() {
  m_cells.clear();
  m_order.clear();
  m_count = 0;
}

const RainCell* RainCells::find(float x, float z) {
  return m_extent > 0.0f ? m_cells.find(EnvironmentRenderer::rainCellKey(x, z, m_extent)) : nullptr;
}

RainCell* RainCells::at(uint32_t i) { return i < m_order.count() ? m_cells.find(m_order[i]) : nullptr; }

// One matching plane is enough, and a cell with an empty mask selects nothing.
bool RainCells::selects(const RainCell& cell, const KtVector4& p) {
  for (uint32_t i = 0; i < 2; ++i)
    if ((cell.planeMask & (1u << i)) != 0 && Utils::planeDistance(cell.planes[i], p) < 1.1920929e-7f) return true;
  return false;
}
