// A volume of a track-space route: a convex six-faced cell between a start frame and the next
// volume's start (or its end point), with its route data, properties and race-object registries.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/math/kt_matrix4.h"

#include <cstdint>

class Property_EndPoint;
class Property_Rendering;
class RaceTrackObject;
class TrackSpace;
class TrackSpaceObjectEntry;
class TrackSpaceProperty;
class TrackSpaceVolumeList;

class TrackSpaceVolume {
public:
  // Marks the connector volume put at the front of a branch route.
  static constexpr uint16_t kConnectorId = 65535;
  enum Plane : int32_t { kStartFace, kEndFace, kTopFace, kBottomFace, kPositiveSide, kNegativeSide };

  TrackSpaceVolume(KtIAllocPool* allocator, TrackSpaceVolumeList* list);
  virtual ~TrackSpaceVolume();
  TrackSpaceVolume(const TrackSpaceVolume&) = delete;
  TrackSpaceVolume& operator=(const TrackSpaceVolume&) = delete;

  TrackSpaceVolume* self() { return this; }
  KtIAllocPool* getAllocator() const { return m_allocator; }
  int32_t getRouteType() const;
  uint32_t getRouteIndex() const;
  uint32_t getRouteNumber() const { return getRouteIndex(); }

  const KtMatrix4& getStartTransform() const { return startTransform; }
  // The end point's transform, else the next volume's start; the start itself when there is neither.
  const KtMatrix4& getEndTransform() const;
  bool hasEnd() const { return endPoint != nullptr || next != nullptr; }
  float getWidth(uint32_t i) const { return width[i & 1]; }
  float getEndWidth(uint32_t i) const;
  virtual float getTrackWidth(uint32_t i) const { return width[i & 1]; }
  virtual float getEndTrackWidth(uint32_t i) const { return getEndWidth(i); }
  float getHeight(uint32_t i) const { return height[i & 1]; }
  float getEndHeight(uint32_t i) const;
  const KtVector4& getCorner(uint32_t i) const { return corners[i & 3]; }
  const KtVector4& getEndCorner(uint32_t i) const;
  virtual const KtVector4& getTrackCorner(uint32_t i) const { return corners[i & 3]; }
  virtual const KtVector4& getEndTrackCorner(uint32_t i) const { return getEndCorner(i); }
  void setWidth(uint32_t i, float v) { width[i & 1] = v; }
  virtual void setTrackWidth(uint32_t i, float v) { (void)i, (void)v; }
  void setHeight(uint32_t i, float v) { height[i & 1] = v; }
  const KtVector4& getPlane(uint32_t i) const { return planes[i < 6 ? i : 0]; }
  virtual const KtVector4& getTrackSidePlane(uint32_t i) const { return planes[i == 1 ? kNegativeSide : kPositiveSide]; }
  void setCorner(uint32_t i, const KtVector4& point) { corners[i & 3] = point; }
  virtual void setTrackCorner(uint32_t i, const KtVector4& point) { (void)i, (void)point; }

  // Properties of kind, -1 for all.
  uint32_t getPropertyCount(int32_t kind) const;
  TrackSpaceProperty* getProperty(uint32_t n) const { return n < properties.count() ? properties[n] : nullptr; }
  // The n-th (from 0) property of kind, or null.
  TrackSpaceProperty* findProperty(int32_t kind, uint32_t n) const;
  // The first rendering property of that type in the volume, then its route, then the track.
  Property_Rendering* findRenderingProperty(int32_t renderingType) const;

  virtual uint8_t getNoReset() const { return 0; }
  virtual uint8_t getNoWrongWay() const { return 0; }
  virtual uint8_t getUnderCover() const { return 0; }
  virtual uint8_t getRacingLine() const { return 0; }
  virtual uint8_t getUnsafeToMaterialise() const { return 0; }
  virtual uint8_t getAlternativeStart() const { return 0; }
  // Flag kind 0 (no_reset) to 5 (alternative_start); an art volume keeps none.
  virtual void setFlag(uint32_t kind, uint8_t v) { (void)kind, (void)v; }
  uint8_t getFlag(uint32_t kind) const;
  void setNoReset(uint8_t v) { setFlag(0, v); }
  void setNoWrongWay(uint8_t v) { setFlag(1, v); }
  void setUnderCover(uint8_t v) { setFlag(2, v); }
  void setRacingLine(uint8_t v) { setFlag(3, v); }
  void setUnsafeToMaterialise(uint8_t v) { setFlag(4, v); }
  void setAlternativeStart(uint8_t v) { setFlag(5, v); }

  int32_t getIgnoredPlane() const { return ignoredPlane; }
  void setIgnoredPlane(int32_t i) { ignoredPlane = i; }

  // Distance of point along the volume's axis from its start face: 0 on the start face, `length`
  // on the end face, measured parallel to the axis. 0 for a degenerate volume.
  float getLocalDistance(const KtVector4& point) const;
  float getLocalDistance(const KtMatrix4& transform) const { return getLocalDistance(transform.col[3]); }
  float getLocalDistanceOfTransform(const KtMatrix4& transform) const { return getLocalDistance(transform.col[3]); }
  float getRouteDistance(const KtMatrix4& transform) const { return startDistance + getLocalDistance(transform); }
  // Main-route distance of the transform's origin, branch routes mapped onto the main route.
  float getTrackDistance(const KtMatrix4& transform) const { return getTrackDistanceAtPoint(transform.col[3]); }
  float getTrackDistanceAtPoint(const KtVector4& point) const;

  // Whether point lies inside the faces (less the ignored one); a degenerate volume holds none.
  bool contains(const KtVector4& point) const;
  // A face through coincident or collinear corners (zero width, height or length) or through a
  // corner that is not finite bounds nothing: a volume with one (the ignored face aside)
  // contains no point. Known once buildFaces has run.
  bool isDegenerate() const;
  // Builds the faces (and a gameplay volume's track sides) once the end is known, each turned so
  // the half-way origin lies inside; caches the axis for local distances.
  virtual void buildFaces();
  // Corners from the widths, heights and start transform.
  virtual void computeCorners();
  // Corner i: origin + X * w[0 or 1] + Y * h[1 or 0], in the order 0 (w0, h1), 1 (w0, h0),
  // 2 (w1, h0), 3 (w1, h1); X, Y and the origin the transform's first, second and fourth rows.
  static void cornersOf(KtVector4 out[4], const KtMatrix4& transform, const float w[2], const float h[2]);

  TrackSpaceVolumeList* list;
  TrackSpaceVolume* prev = nullptr;
  TrackSpaceVolume* next = nullptr;
  KtVector<TrackSpaceVolume*> branchEnds;
  KtVector<TrackSpaceVolume*> branchStarts;
  uint16_t id = 0;
  KtMatrix4 startTransform;
  float startDistance = 0.0f;
  float length = 0.0f;
  KtVector4 planes[6] = {};
  KtVector<TrackSpaceProperty*> properties;
  Property_EndPoint* endPoint = nullptr;
  KtVector<RaceTrackObject*> pickups;
  KtVector<TrackSpaceObjectEntry*> trackSpaceObjects;
  KtVector<RaceTrackObject*> trophies;
  KtVector<RaceTrackObject*> pointsGates;
  KtVector<RaceTrackObject*> starPickups;
  KtVector<RaceTrackObject*> sphereObjects;
  KtVector<RaceTrackObject*> staticObjects;
  float width[2] = {};
  float height[2] = {};
  KtVector4 corners[4] = {};
  int32_t ignoredPlane = -1;

protected:
  friend class TrackSpace;
  KtIAllocPool* m_allocator;
  // Cached by buildFaces: the unit axis from start to end origin and its cosines with the
  // normalised start and end face normals (0 when degenerate).
  KtVector4 m_axis = {};
  float m_startCos = 0.0f;
  float m_endCos = 0.0f;
  uint8_t m_degenerateFaces = 0;  // bit i: face i bounds nothing; all bits when start and end origins meet
};

// A volume of track space 0: adds the drivable track's extents and sides and six flags.
class TrackSpaceGameplayVolume : public TrackSpaceVolume {
public:
  using TrackSpaceVolume::TrackSpaceVolume;

  float getTrackWidth(uint32_t i) const override { return trackWidth[i & 1]; }
  float getEndTrackWidth(uint32_t i) const override;
  const KtVector4& getTrackCorner(uint32_t i) const override { return trackCorners[i & 3]; }
  const KtVector4& getEndTrackCorner(uint32_t i) const override;
  void setTrackWidth(uint32_t i, float v) override { trackWidth[i & 1] = v; }
  void setTrackCorner(uint32_t i, const KtVector4& point) override { trackCorners[i & 3] = point; }
  const KtVector4& getTrackSidePlane(uint32_t i) const override { return trackSidePlanes[i & 1]; }

  uint8_t getNoReset() const override { return flags[0]; }
  uint8_t getNoWrongWay() const override { return flags[1]; }
  uint8_t getUnderCover() const override { return flags[2]; }
  uint8_t getRacingLine() const override { return flags[3]; }
  uint8_t getUnsafeToMaterialise() const override { return flags[4]; }
  uint8_t getAlternativeStart() const override { return flags[5]; }
  void setFlag(uint32_t kind, uint8_t v) override {
    if (kind < 6) flags[kind] = v;
  }
  void buildFaces() override;
  void computeCorners() override;

  float trackWidth[2] = {};
  KtVector4 trackSidePlanes[2] = {};
  KtVector4 trackCorners[4] = {};
  // noReset, noWrongWay, underCover, racingLine, unsafeToMaterialise, alternativeStart.
  uint8_t flags[6] = {};
};

// A volume of track space 1 (art): the base behaviour only.
class TrackSpaceArtVolume : public TrackSpaceVolume {
public:
  using TrackSpaceVolume::TrackSpaceVolume;
  ~TrackSpaceArtVolume() override = default;
};
