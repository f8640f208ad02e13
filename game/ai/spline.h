// An AI spline: a named curve of a route kind that can be sampled at a distance along it. A
// stand-in holding only what the track space uses until the AI drivers land.
#pragma once

#include "base/core/kt_error.h"
#include "base/math/kt_vector4.h"
#include "ui/utils/utils_path.h"

#include <cstdint>

class TrackSpaceVolume;

// A sampled point: position, the lateral direction a and the forward direction b.
struct SplineSample {
  KtVector4 position;
  KtVector4 a;
  KtVector4 b;
};

class Spline {
public:
  explicit Spline(KtIAllocPool* pool) : m_path(pool) {}

  // Copies the path's knots and measures them; 12 when the copy cannot be made.
  [[nodiscard]] KtErrorCode buildFromPath(const Utils::Path& path, const char* name, int32_t kind);
  [[nodiscard]] KtErrorCode addKnot(const KtVector4& position, const KtVector4& up) { return m_path.addKnot(position, up); }
  [[nodiscard]] KtErrorCode measure() { return m_path.buildSegments(); }

  float getLength() const { return m_path.getLength(); }
  // 1 and the sample at distance d (0..length); 0 past the length or on an empty spline.
  int sampleAtDistance(float d, SplineSample& out) const;
  // Stores the route volumes the spline runs between and measures its segments again.
  void setVolumeRange(TrackSpaceVolume* start, TrackSpaceVolume* end);

  const char* getName() const { return m_name; }
  int32_t getKind() const { return m_kind; }
  TrackSpaceVolume* getStartVolume() const { return m_startVolume; }
  TrackSpaceVolume* getEndVolume() const { return m_endVolume; }
  const Utils::Path& getPath() const { return m_path; }

private:
  Utils::Path m_path;
  char m_name[32] = {};
  int32_t m_kind = 0;
  TrackSpaceVolume* m_startVolume = nullptr;
  TrackSpaceVolume* m_endVolume = nullptr;
};
