// The route splines a track's track spaces are built from: track-space splines (one per route),
// power-up splines and AI splines, read from the track's spline file or borrowed from the AI.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"

#include <cstdint>

class KtIXmlReader;
class Spline;
class TrackSpaceSystem;
class SplinePath;

struct TrackSpaceSplineRecord {
  KtIAllocPool* allocator = nullptr;
  int32_t type = -1;      // route kind from the name, -1 unrecognised
  uint32_t index = 0;     // route index from the name
  int32_t secondary = -1;
  SplinePath* path = nullptr;          // owned
  Spline* borrowedSpline = nullptr;     // the AI's, never owned
};

class TrackSpaceSplineSet {
public:
  TrackSpaceSplineSet(KtIAllocPool* allocator, TrackSpaceSystem* system);
  ~TrackSpaceSplineSet();
  TrackSpaceSplineSet(const TrackSpaceSplineSet&) = delete;
  TrackSpaceSplineSet& operator=(const TrackSpaceSplineSet&) = delete;

  // Reads a spline document; 0, or the code of a document that cannot be read (what was read stays).
  [[nodiscard]] KtErrorCode load(KtIXmlReader& reader);
  // One main-route record borrowing the AI's racing line; 14 when the AI has none.
  [[nodiscard]] KtErrorCode buildDefault();
  [[nodiscard]] KtErrorCode buildPaths();
  void releasePaths();
  void clear();

  uint32_t getTrackSpaceSplineCount() const { return trackSpaceSplines.count(); }
  TrackSpaceSplineRecord* getTrackSpaceSpline(uint32_t i) const { return trackSpaceSplines[i]; }
  // The first record of that kind and index (-1 any index); null when none.
  TrackSpaceSplineRecord* findTrackSpaceSpline(int32_t type, int32_t index) const;
  uint32_t getPowerupSplineCount() const { return powerupSplines.count(); }
  Spline* getPowerupSpline(uint32_t i) const { return powerupSplines[i]; }
  uint32_t getPowerupSplineRoute(uint32_t i) const { return powerupSplineRoutes[i]; }
  uint32_t getAiSplineCount() const { return aiSplines.count(); }
  TrackSpaceSplineRecord* getAiSpline(uint32_t i) const { return aiSplines[i]; }

  // 1 and the frame at parameter t (0 start, 1 end) of record; 0 without path or spline.
  int getTransformAt(const TrackSpaceSplineRecord* record, float t, KtMatrix4& out) const;
  // Route kind of a text by its prefix (case-sensitive): "main" 0, "pit" 1, "shortcut" 2, else -1.
  static int32_t routeKindOf(const char* text);
  // The number after the first "_" of a name; 0 without one.
  static uint32_t routeIndexOf(const char* name);
  // The secondary index of a power-up spline name, -1 when it names none.
  static int32_t parseSecondary(const char* name, int32_t type);
  // The spline kind of a power-up spline: 0 main (and unrecognised), 2 pit lane, 1 shortcut.
  static int32_t splineKindOf(int32_t routeType) { return routeType == 1 ? 2 : (routeType == 2 ? 1 : 0); }

  KtIAllocPool* allocator;
  TrackSpaceSystem* system;
  KtVector<TrackSpaceSplineRecord*> trackSpaceSplines;
  KtVector<Spline*> powerupSplines;
  KtVector<uint32_t> powerupSplineRoutes;
  KtVector<TrackSpaceSplineRecord*> aiSplines;

private:
  enum Element { kTrackSpaceSpline, kPowerupSpline, kAiSpline };
  [[nodiscard]] KtErrorCode readSpline(KtIXmlReader& reader, Element element);
  void destroyRecord(TrackSpaceSplineRecord* record);
};
