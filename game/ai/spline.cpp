// AI spline stand-in: a measured knot path sampled by distance.
#include "ai/spline.h"

#include "base/core/kt_string.h"

KtErrorCode Spline::buildFromPath(const Utils::Path& path, const char* name, int32_t kind) {
  (void)KtString::copyBounded(m_name, name != nullptr ? name : "", sizeof(m_name));
  m_kind = kind;
  for (uint32_t i = 0; i < path.getKnotCount(); ++i)
    if (KtErrorCode code = m_path.addKnot(path.getKnot(i).position, path.getKnot(i).up)) return code;
  return m_path.buildSegments();
}

int Spline::sampleAtDistance(float d, SplineSample& out) const {
  const float length = getLength();
  if (d < 0.0f || d > length) return 0;
  KtMatrix4 frame;
  if (m_path.getTransformAt(length > 0.0f ? d / length : 0.0f, frame) == 0) return 0;
  out.position = frame.col[3];
  out.a = frame.col[0];
  out.b = frame.col[2];
  return 1;
}

void Spline::setVolumeRange(TrackSpaceVolume* start, TrackSpaceVolume* end) {
  m_startVolume = start;
  m_endVolume = end;
  (void)m_path.buildSegments();  // a refused table leaves the spline unmeasured (length 0), never half measured
}
