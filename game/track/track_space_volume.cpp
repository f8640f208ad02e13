// Volume geometry: corners, faces turned inward, containment, local and track distance.
#include "track/track_space_volume.h"

#include "track/race_track_object.h"
#include "track/track_space.h"
#include "track/track_space_object.h"
#include "track/track_space_property.h"
#include "track/track_space_reading.h"
#include "ui/utils/utils.h"

#include <cmath>

using Utils::add;
using Utils::scale;
using Utils::sub;

namespace {
KtVector4 midpoint(const KtVector4& a, const KtVector4& b) { return scale(add(a, b), 0.5f); }

// The plane through a, b and c turned so that inside lies on its inner side.
KtVector4 inwardPlane(const KtVector4& a, const KtVector4& b, const KtVector4& c, const KtVector4& inside) {
  KtVector4 plane = Utils::makePlane(a, b, c);
  if (Utils::planeDistance(plane, inside) > Utils::kPlaneTolerance) plane = Utils::makePlane(c, b, a);
  return plane;
}
} // namespace

TrackSpaceVolume::TrackSpaceVolume(KtIAllocPool* allocator, TrackSpaceVolumeList* owner)
    : list(owner), branchEnds(allocator), branchStarts(allocator), properties(allocator), pickups(allocator),
      trackSpaceObjects(allocator), trophies(allocator), pointsGates(allocator), starPickups(allocator),
      sphereObjects(allocator), staticObjects(allocator), m_allocator(allocator) {
  TrackSpaceReading::prepare(branchEnds);
  TrackSpaceReading::prepare(branchStarts);
  TrackSpaceReading::prepare(properties);
  TrackSpaceReading::prepare(pickups);
  TrackSpaceReading::prepare(trackSpaceObjects);
  TrackSpaceReading::prepare(trophies);
  TrackSpaceReading::prepare(pointsGates);
  TrackSpaceReading::prepare(starPickups);
  TrackSpaceReading::prepare(sphereObjects);
  TrackSpaceReading::prepare(staticObjects);
}

TrackSpaceVolume::~TrackSpaceVolume() {
  for (TrackSpaceProperty* property : properties) ktPoolDelete(m_allocator, property);
  ktPoolDelete(m_allocator, endPoint);
}

int32_t TrackSpaceVolume::getRouteType() const { return list->type; }
uint32_t TrackSpaceVolume::getRouteIndex() const { return list->index; }

const KtMatrix4& TrackSpaceVolume::getEndTransform() const {
  if (endPoint != nullptr) return endPoint->transform;
  return next != nullptr ? next->startTransform : startTransform;
}

float TrackSpaceVolume::getEndWidth(uint32_t i) const {
  if (endPoint != nullptr) return endPoint->width[i & 1];
  return next != nullptr ? next->width[i & 1] : width[i & 1];
}

float TrackSpaceVolume::getEndHeight(uint32_t i) const {
  if (endPoint != nullptr) return endPoint->height[i & 1];
  return next != nullptr ? next->height[i & 1] : height[i & 1];
}

const KtVector4& TrackSpaceVolume::getEndCorner(uint32_t i) const {
  if (endPoint != nullptr) return endPoint->corners[i & 3];
  return next != nullptr ? next->corners[i & 3] : corners[i & 3];
}

float TrackSpaceGameplayVolume::getEndTrackWidth(uint32_t i) const {
  if (endPoint != nullptr) return endPoint->trackWidth[i & 1];
  return next != nullptr ? next->getTrackWidth(i) : trackWidth[i & 1];
}

const KtVector4& TrackSpaceGameplayVolume::getEndTrackCorner(uint32_t i) const {
  if (endPoint != nullptr) return endPoint->trackCorners[i & 3];
  return next != nullptr ? next->getTrackCorner(i) : trackCorners[i & 3];
}

uint32_t TrackSpaceVolume::getPropertyCount(int32_t kind) const {
  if (kind == -1) return properties.count();
  uint32_t n = 0;
  for (const TrackSpaceProperty* property : properties) n += property->type == static_cast<uint32_t>(kind) ? 1 : 0;
  return n;
}

TrackSpaceProperty* TrackSpaceVolume::findProperty(int32_t kind, uint32_t n) const {
  for (TrackSpaceProperty* property : properties)
    if (property->type == static_cast<uint32_t>(kind) && n-- == 0) return property;
  return nullptr;
}

namespace {
Property_Rendering* findRendering(const KtVector<TrackSpaceProperty*>& properties, int32_t renderingType) {
  for (TrackSpaceProperty* property : properties)
    if (property->type == TrackSpaceProperty::kRendering) {
      auto* rendering = static_cast<Property_Rendering*>(property);
      if (rendering->renderingType == renderingType) return rendering;
    }
  return nullptr;
}
} // namespace

Property_Rendering* TrackSpaceVolume::findRenderingProperty(int32_t renderingType) const {
  if (Property_Rendering* found = findRendering(properties, renderingType)) return found;
  if (Property_Rendering* found = findRendering(list->properties, renderingType)) return found;
  return findRendering(list->trackSpace->globalProperties, renderingType);
}

uint8_t TrackSpaceVolume::getFlag(uint32_t kind) const {
  switch (kind) {
    case 0: return getNoReset();
    case 1: return getNoWrongWay();
    case 2: return getUnderCover();
    case 3: return getRacingLine();
    case 4: return getUnsafeToMaterialise();
    case 5: return getAlternativeStart();
    default: return 0;
  }
}

void TrackSpaceVolume::cornersOf(KtVector4 out[4], const KtMatrix4& t, const float w[2], const float h[2]) {
  const KtVector4& x = t.col[0];
  const KtVector4& y = t.col[1];
  const KtVector4& o = t.col[3];
  out[0] = add(add(o, scale(x, w[0])), scale(y, h[1]));
  out[1] = add(add(o, scale(x, w[0])), scale(y, h[0]));
  out[2] = add(add(o, scale(x, w[1])), scale(y, h[0]));
  out[3] = add(add(o, scale(x, w[1])), scale(y, h[1]));
  for (int i = 0; i < 4; ++i) out[i].w = 1.0f;
}

void TrackSpaceVolume::computeCorners() { cornersOf(corners, startTransform, width, height); }

void TrackSpaceGameplayVolume::computeCorners() {
  TrackSpaceVolume::computeCorners();
  cornersOf(trackCorners, startTransform, trackWidth, height);
}

void TrackSpaceVolume::buildFaces() {
  KtMatrix4 half;
  Utils::interpolateTransform(half, startTransform, getEndTransform(), 0.5f);
  const KtVector4 m = half.col[3];
  const KtVector4* s = corners;
  const KtVector4 e[4] = {getEndCorner(0), getEndCorner(1), getEndCorner(2), getEndCorner(3)};
  planes[kStartFace] = inwardPlane(s[2], s[1], midpoint(s[0], s[3]), m);
  planes[kEndFace] = inwardPlane(e[1], e[2], midpoint(e[3], e[0]), m);
  planes[kTopFace] = inwardPlane(e[0], e[3], midpoint(s[3], s[0]), m);
  planes[kBottomFace] = inwardPlane(s[1], s[2], midpoint(e[2], e[1]), m);
  planes[kPositiveSide] = inwardPlane(s[3], e[3], midpoint(e[2], s[2]), m);
  planes[kNegativeSide] = inwardPlane(s[1], e[1], midpoint(e[0], s[0]), m);

  m_axis = Utils::normalise(sub(getEndTransform().col[3], startTransform.col[3]));
  m_startCos = Utils::dot(Utils::normalise(planes[kStartFace]), m_axis);
  m_endCos = Utils::dot(Utils::normalise(planes[kEndFace]), m_axis);
  m_degenerateFaces = Utils::dot(m_axis, m_axis) > 0.0f ? 0 : 0x3F;
  for (uint32_t i = 0; i < 6; ++i) {
    const float nn = Utils::dot(planes[i], planes[i]);
    if (!(nn > 0.0f) || !std::isfinite(nn) || !std::isfinite(planes[i].w)) m_degenerateFaces |= uint8_t(1u << i);
  }
}

void TrackSpaceGameplayVolume::buildFaces() {
  TrackSpaceVolume::buildFaces();
  KtMatrix4 half;
  Utils::interpolateTransform(half, startTransform, getEndTransform(), 0.5f);
  const KtVector4 m = half.col[3];
  trackSidePlanes[0] = inwardPlane(trackCorners[3], getEndTrackCorner(3), midpoint(trackCorners[2], getEndTrackCorner(2)), m);
  trackSidePlanes[1] = inwardPlane(trackCorners[1], getEndTrackCorner(1), midpoint(trackCorners[0], getEndTrackCorner(0)), m);
}

bool TrackSpaceVolume::isDegenerate() const {
  const uint32_t ignored = ignoredPlane >= 0 && ignoredPlane < 6 ? 1u << ignoredPlane : 0u;
  return (m_degenerateFaces & ~ignored) != 0;
}

bool TrackSpaceVolume::contains(const KtVector4& point) const {
  if (isDegenerate()) return false;
  return ignoredPlane < 0 ? Utils::isInsidePlanes(point, planes, 6)
                          : Utils::isInsidePlanesExcept(point, planes, 6, static_cast<uint32_t>(ignoredPlane));
}

float TrackSpaceVolume::getLocalDistance(const KtVector4& point) const {
  // The line through the point along the axis meets the start face at A0 and the end face at
  // A1; the result is the point's fraction of A0..A1 times the length. With unit face normals
  // (as built) the fractions reduce to the signed face distances over the axis cosines.
  if (Utils::dot(m_axis, m_axis) == 0.0f) return 0.0f;  // coincident origins: no axis
  const float d0 = Utils::planeDistance(planes[kStartFace], point);
  if (m_startCos == 0.0f) return -d0;
  const float d1 = Utils::planeDistance(planes[kEndFace], point);
  if (m_endCos == 0.0f) return -d1;
  const float a0 = d0 / m_startCos;  // P - A0 along the axis
  const float span = a0 - d1 / m_endCos;  // A1 - A0 along the axis
  if (span == 0.0f) return 0.0f;  // both faces meet the axis in one point
  return length * (a0 / span);
}

float TrackSpaceVolume::getTrackDistanceAtPoint(const KtVector4& point) const {
  const TrackSpace* space = list->trackSpace;
  const TrackSpaceVolumeList* mainRoute = space->getMainRoute();
  if (id == kConnectorId) {
    // A connector measures on the main-route volume it copies.
    if (mainRoute == nullptr || list->startVolume >= mainRoute->volumes.count()) return 0.0f;
    const TrackSpaceVolume* onMain = mainRoute->volumes[list->startVolume];
    return onMain->startDistance + onMain->getLocalDistance(point);
  }
  const float r = startDistance + getLocalDistance(point);
  if (list->type == TrackSpaceVolumeList::kMain) return r;
  float m;
  if (list->wrapsStart) {
    if (r >= list->wrapDistance) return (r - list->wrapDistance) * list->scaleAfterWrap;
    m = list->startOnMain + r * list->scaleBeforeWrap;
  } else {
    m = list->startOnMain + r * list->scale;
  }
  const float mainLength = space->getMainLength();
  return m > mainLength ? m - mainLength : m;
}
