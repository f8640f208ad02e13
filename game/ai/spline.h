// The shared line of the game: a chain of Catmull-Rom segments through knots, sampled by distance
// along it and queried for the nearest point, either through a grid that files every segment
// under the track-space volumes it crosses or by walking segments from a hint.
#pragma once

#include "ai/spline_segment.h"

#include "base/containers/kt_hash_map.h"
#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"

#include <cstdint>

class KtIXmlReader;
class SplineVolumeSpace;
class TrackSpaceVolume;
class SplinePath;

enum SplineKind : int32_t { kSplineRacingLine = 0, kSplineShortcut = 1, kSplinePitLane = 2 };

// Filled by the caller of a nearest-point query.
struct SplineQuery {
  KtVector3 position;
  float acceptDistance = 0.0f;  // the walk stops at the first segment this close (horizontally)
  uint32_t reserved[2] = {};
  uint32_t hintIndex = 0;
  uint32_t stepLimit = 0xFFFFFFFFu;  // further segments a hint walk may visit
  TrackSpaceVolume* volume = nullptr;  // grid key
};

// Written by sampling and by nearest-point queries (distanceSquared and t by the queries only).
struct SplinePoint {
  KtVector3 point;
  KtVector3 horizontalNormal;
  KtVector3 horizontalTangent;
  KtVector3 tangent;
  float distanceSquared = 3.4028235e+38f;  // horizontal, from the query position
  float t = 0.0f;
  float distance = 0.0f;  // along the line
  float heading = 0.0f;
  uint32_t segmentIndex = 0;
};

class Spline {
public:
  static constexpr uint32_t kMaxGridCells = 65535;
  static constexpr uint32_t kMaxReservedKnots = 256;  // a file's "count" sizes the list up to this

  explicit Spline(KtIAllocPool* allocator);
  ~Spline();
  Spline(const Spline&) = delete;
  Spline& operator=(const Spline&) = delete;

  // Reads the reader's current element ("name", "count", "closed", "Knot" children with x, y, z)
  // and builds the segments; the reader's code when the element is broken (what was read stays).
  [[nodiscard]] KtErrorCode readXml(KtIXmlReader& reader, int32_t kind, TrackSpaceVolume* entry, TrackSpaceVolume* exit);
  // An open line through the path's knot positions; 12 when the knots cannot be held.
  [[nodiscard]] KtErrorCode buildFromPath(const SplinePath& path, const char* name, int32_t kind,
                                          TrackSpaceVolume* entry, TrackSpaceVolume* exit);

  // Destroys segments and grid cells; length and volumes back to 0.
  void clear();
  // One segment per consecutive knot pair, the end knots doubled as outer control points.
  void buildSegments(const KtVector3* knots, uint32_t count);
  void computeDistances();
  // Over [first, first + count); true when that range reaches the last segment.
  bool computeTurning(uint32_t first, uint32_t count);
  bool addSegmentsToGrid(const SplineVolumeSpace* space, uint32_t first, uint32_t count);
  // 0; 12 when a cell cannot grow, 28 when the grid is full (both reported).
  // A segment already in the cell moves to its end.
  [[nodiscard]] KtErrorCode addSegmentToCell(TrackSpaceVolume* volume, uint32_t segment);
  // The segment indexes filed under volume, null when it has no cell.
  const KtVector<uint32_t>* getGridCell(TrackSpaceVolume* volume);
  // Stores the volumes, measures again and files every segment afresh.
  bool setVolumeRange(const SplineVolumeSpace* space, TrackSpaceVolume* entry, TrackSpaceVolume* exit);

  const char* getName() const { return name; }
  int32_t getKind() const { return kind; }
  bool isClosed() const { return closed != 0; }
  TrackSpaceVolume* getEntryVolume() const { return entryVolume; }
  TrackSpaceVolume* getExitVolume() const { return exitVolume; }
  float getLength() const { return length; }
  uint32_t getSegmentCount() const { return segments.count(); }
  uint32_t getGridCellCount() const { return grid.count(); }
  float getSegmentLength(uint32_t index);
  float getSegmentTurning(uint32_t index) const;
  SplineSegment* getSegment(uint32_t index) const { return index < segments.count() ? segments[index] : nullptr; }
  uint32_t nextSegmentIndex(uint32_t index) const;
  uint32_t previousSegmentIndex(uint32_t index) const;
  float wrapDistance(float distance, float delta) const;

  // False with no segments or past the length.
  bool sampleAtDistance(float distance, SplinePoint& out);
  // The nearest point among the segments filed under the query's volume; true only when a point
  // was written (false for no volume, no cell or an empty one).
  bool findNearestInGrid(const SplineQuery& query, SplinePoint& inOut);
  // Walks from the hint; true when a segment came within the acceptance distance.
  bool findNearestFromHint(const SplineQuery& query, SplinePoint& inOut);
  void getSegmentDirection(KtVector3& out, uint32_t index, float t) const;

private:
  struct Cell {
    explicit Cell(KtIAllocPool* pool) : segments(pool) { (void)segments.setCapacity(0, KtVector<uint32_t>::kUnbounded); }
    KtVector<uint32_t> segments;  // indexes into the line's segment list
  };

  KtIAllocPool* allocator;
  char name[16] = {};
  TrackSpaceVolume* entryVolume = nullptr;
  TrackSpaceVolume* exitVolume = nullptr;
  KtVector<SplineSegment*> segments;
  float length = 0.0f;
  uint8_t closed = 0;
  int32_t kind = kSplineRacingLine;
  KtHashMap<TrackSpaceVolume*, Cell*> grid;

  void prepareGrid(uint32_t nodes);
  void releaseGrid();
  bool sampleFrom(uint32_t index, float t0, float remaining, SplinePoint& out);
  bool advanceInSegment(uint32_t index, float& t0, float& remaining, SplinePoint& out);
  void evaluate(uint32_t index, float t, SplinePoint& out) const;
  bool testSegment(uint32_t index, const SplineQuery& query, float& best, bool& written, SplinePoint& out);
  void fileSample(const SplineVolumeSpace* space, uint32_t segment, const KtVector3& point);
};
