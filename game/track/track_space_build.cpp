// Building a track space: routes generated from splines, volumes linked and measured, branch
// routes mapped onto the main route with their connectors, objects assigned to volumes.
#include "track/track_space.h"

#include "ai/spline.h"
#include "base/core/kt_log.h"
#include "track/track_space_object.h"
#include "track/track_space_property.h"
#include "track/track_space_spline_set.h"
#include "track/track_space_system.h"
#include "track/track_space_volume.h"
#include "ui/utils/utils.h"

#include <cmath>

namespace {
// Each pair runs from the negative side to the positive one. assignObjects relies on this: it
// takes the absolute value of the first entry only.
constexpr float kWidths[2] = {-20.0f, 20.0f};
constexpr float kTrackWidths[2] = {-15.0f, 15.0f};
constexpr float kHeights[2] = {-5.0f, 15.0f};

// Needs a volume whose end is known. mapBranch uses this point to decide whether the middle of a
// branch volume still lies inside the main route.
KtVector4 halfWayOrigin(const TrackSpaceVolume* volume) {
  KtMatrix4 half;
  Utils::interpolateTransform(half, volume->getStartTransform(), volume->getEndTransform(), 0.5f);
  KtVector4 origin = half.col[3];
  origin.w = 0.0f;
  return origin;
}

KtVector4 originOf(const KtMatrix4& transform) {
  KtVector4 origin = transform.col[3];
  origin.w = 0.0f;
  return origin;
}

// Reads distances that linkVolumes writes, so it is meaningful only after that call. Volumes of
// 10, 12 and 8 put the last start at 22 and give 30. A connector put in front later does not
// change the result, because only the last volume is read.
float routeLength(const TrackSpaceVolumeList* route) {
  if (route->volumes.isEmpty()) return 0.0f;
  const TrackSpaceVolume* last = route->volumes[route->volumes.count() - 1];
  return last->startDistance + last->length;
}

// A route of unrecognised kind is neither main nor branch: finalise links it but does not map it.
bool isBranch(const TrackSpaceVolumeList* route) {
  return route->type == TrackSpaceVolumeList::kPitLane || route->type == TrackSpaceVolumeList::kShortcut;
}
} // namespace

// Routes are appended to those already present. A null spline set yields no routes and still
// counts as loaded, leaving finalise to report the lack of a main route.
KtErrorCode TrackSpace::buildFromSplines() {
  const TrackSpaceSplineSet* splines = getSplineSet();
  for (uint32_t r = 0; splines != nullptr && r < splines->getTrackSpaceSplineCount(); ++r) {
    const TrackSpaceSplineRecord* record = splines->getTrackSpaceSpline(r);
    const bool known = record->type >= TrackSpaceVolumeList::kMain && record->type <= TrackSpaceVolumeList::kShortcut;
    TrackSpaceVolumeList* route = addRoute(known ? record->type : TrackSpaceVolumeList::kUnrecognised, record->index);
    if (route == nullptr) {
      KtLog::warning("GAME", "TrackSpace %u: no room for a generated route\n", index);
      continue;
    }
    // A record of unknown type still gets its route, but with no volumes; finalise keeps such an
    // empty route and passes over it.
    const uint32_t n = !known ? 0 : (record->type == TrackSpaceVolumeList::kMain ? 150 : 15);
    route->numVolumes = n;
    for (uint32_t j = 0; j < n; ++j) {
      // Volumes start at even steps of the spline parameter, not of distance. With 15 volumes the
      // starts are 0, 0.067 and so on up to 0.933, so no volume starts at 1, the end of the
      // spline.
      float x = static_cast<float>(j) * (1.0f / static_cast<float>(n));
      x = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
      KtMatrix4 start;
      // A skipped volume leaves a gap in the ids, and numVolumes keeps the planned count, so loops
      // over the route must use volumes.count().
      if (!splineTransform(route, x, start)) continue;
      TrackSpaceVolume* volume = addVolume(route, static_cast<uint16_t>(j), start, kWidths, kTrackWidths, kHeights);
      if (volume == nullptr) {
        KtLog::warning("GAME", "TrackSpace %u: no room for generated volume %u\n", index, j);
        continue;
      }
      // Only the last volume of a branch needs an end point of its own, because a main route
      // closes on its first volume.
      if (route->type == TrackSpaceVolumeList::kMain || j != route->numVolumes - 1) continue;
      KtMatrix4 end;
      // If the transform or the memory is missing, the end point stays null and finalise later
      // drops the branch for it.
      auto* endPoint = splineTransform(route, 1.0f, end) ? ktPoolNew<Property_EndPoint>(allocator) : nullptr;
      if (endPoint != nullptr) endPoint->setDefault(end);
      volume->endPoint = endPoint;
    }
  }
  loaded = 1;
  return 0;
}

void TrackSpace::linkVolumes(TrackSpaceVolumeList* route, uint32_t routeNumber) {
  (void)routeNumber;
  // Must run before a connector is inserted: whatever stands at index 0 gets distance 0 here,
  // while a connector needs a negative one.
  const uint32_t n = route->volumes.count();
  const bool closed = route->type == TrackSpaceVolumeList::kMain;
  for (uint32_t i = 0; i < n; ++i) {
    TrackSpaceVolume* volume = route->volumes[i];
    // A main route becomes a ring, and one with a single volume links to itself. The outer links
    // of other routes stay null until mapBranch joins a branch to the main route.
    volume->prev = i > 0 ? route->volumes[i - 1] : (closed ? route->volumes[n - 1] : nullptr);
    volume->next = i + 1 < n ? route->volumes[i + 1] : (closed ? route->volumes[0] : nullptr);
    if (volume->hasEnd()) volume->buildFaces();
    // A running sum that needs ascending order, since the previous volume must already be
    // measured. Lengths 10 and 12 give starts 0, 10 and 22.
    volume->startDistance = i == 0 ? 0.0f : volume->prev->startDistance + volume->prev->length;
    // The length is the straight line between the start and end origins, not the arc of a curve. A
    // volume without an end counts as 0, so its successor starts at the same distance.
    volume->length = volume->hasEnd()
                         ? Utils::length(Utils::sub(volume->getEndTransform().col[3], volume->startTransform.col[3]))
                         : 0.0f;
  }
}

// A degenerate volume stays in its route (the ids and distances after it hold) but contains
// no point, so queries pass it by; each gets its log line.
void TrackSpace::reportDegenerateVolumes(const TrackSpaceVolumeList* route) const {
  for (const TrackSpaceVolume* volume : route->volumes)
    if (volume->hasEnd() && volume->isDegenerate())
      KtLog::warning("GAME", "TrackSpace %u: volume %u of route kind %d index %u is degenerate: it contains nothing\n", index,
                     volume->id, route->type, route->index);
}

// Order matters because point lookups go through the routes in sequence, so these shortcuts are
// tried after the others. Main, vip A, contains_vip B and C become main, C, B, A: the first pass
// moves B and the second moves A.
void TrackSpace::reorderVipRoutes() {
  // The first "contains_vip" shortcut, then the first "vip" one, go last, in that order.
  for (int pass = 0; pass < 2; ++pass) {
    for (uint32_t i = 0; i < routes.count(); ++i) {
      TrackSpaceVolumeList* route = routes[i];
      const uint8_t flag = pass == 0 ? route->containsVip : route->vip;
      if (route->type != TrackSpaceVolumeList::kShortcut || route->main || !flag) continue;
      // Removal shifts the later routes down, so the loop ends right after the move and does not
      // go on with a stale index.
      routes.remove(i);
      (void)routes.append(route);  // the removal left room for it
      break;
    }
  }
}

// Splines are matched by route kind and index. The loops do not stop at a match, so with
// duplicates the last one wins.
void TrackSpace::attachSplines(TrackSpaceVolumeList* route) {
  const TrackSpaceSplineSet* splines = getSplineSet();
  if (splines == nullptr) return;
  route->spline = splines->findTrackSpaceSpline(route->type, static_cast<int32_t>(route->index));
  for (uint32_t i = 0; i < splines->getPowerupSplineCount(); ++i) {
    Spline* line = splines->getPowerupSpline(i);
    const int32_t kind = line->getKind();
    // Power-up lines number the branch kinds the other way round from routes: line kind 1 is a
    // shortcut (route type 2) and line kind 2 a pit lane (route type 1). Other kinds pass through
    // unchanged.
    const int32_t routeType = kind == 1 ? TrackSpaceVolumeList::kShortcut : (kind == 2 ? TrackSpaceVolumeList::kPitLane : kind);
    if (routeType == route->type && splines->getPowerupSplineRoute(i) == route->index) route->powerupLine = line;
  }
  for (uint32_t i = 0; i < splines->getAiSplineCount(); ++i) {
    TrackSpaceSplineRecord* record = splines->getAiSpline(i);
    if (record->type == route->type && record->index == route->index) route->aiSpline = record;
  }
}

void TrackSpace::fileLines() {
  // The grids key on gameplay volumes: only track space 0 files them.
  if (system != nullptr && system->getTrackSpace(0) != this) return;
  // Has to follow mapBranch, because the volume range below depends on the connectors being in
  // place.
  for (TrackSpaceVolumeList* route : routes) {
    Spline* line = route->powerupLine;
    if (line == nullptr) continue;
    // A branch line's route runs from its second volume to its last; the main line has neither.
    const uint32_t n = route->volumes.count();
    // With its connector at index 0, a generated branch of 15 volumes holds 16, and its line
    // covers indices 1 to 15. A branch with one volume uses it for both ends.
    const bool branch = isBranch(route) && n > 0;
    (void)line->setVolumeRange(this, branch ? route->volumes[n > 1 ? 1 : 0] : nullptr, branch ? route->volumes[n - 1] : nullptr);
    logLine(*line);
  }
}

void TrackSpace::logLine(const Spline& line) const {
  KtLog::outputArgs("GAME", "TrackSpace %u: spline %s kind %d length %.2f segments %u grid cells %u\n", index, line.getName(),
                line.getKind(), static_cast<double>(line.getLength()), line.getSegmentCount(), line.getGridCellCount());
}

void TrackSpace::destroyRoute(TrackSpaceVolumeList* route) {
  // The route leaves the array before it is deleted, so no entry points at freed memory. The
  // following routes move down one place, which is why callers looping by index do not advance
  // after this call.
  for (uint32_t i = 0; i < routes.count(); ++i)
    if (routes[i] == route) {
      routes.remove(i);
      break;
    }
  ktPoolDelete(allocator, route);
}

// What the build cannot use is dropped with its log line and the rest is raced on, so only a
// space without a main route fails.
KtErrorCode TrackSpace::finalise() {
  // The stages depend on each other: routes are ordered, linked and measured, then the main route
  // is looked up, then branches are mapped onto it, and only then are objects and lines assigned
  // to the final set of volumes.
  KtErrorCode result = 0;
  reorderVipRoutes();
  // Routes the build cannot measure go before anything links to them: a branch whose last
  // volume has no end, and any route of length 0.
  for (uint32_t i = 0; i < routes.count();) {
    TrackSpaceVolumeList* route = routes[i];
    // Linking comes first because the length test below reads the distances it writes.
    linkVolumes(route, i);
    // mapBranch takes the end transform of the last volume, and a branch has no following volume
    // at this stage to supply one.
    const bool openEnd = isBranch(route) && !route->volumes.isEmpty() &&
                         route->volumes[route->volumes.count() - 1]->endPoint == nullptr;
    // The negated comparison also catches a length that is not a number. Routes with no volumes at
    // all are kept.
    const bool empty = !route->volumes.isEmpty() && !(routeLength(route) > 0.0f);
    if (openEnd || empty) {
      KtLog::warning("GAME", "TrackSpace %u: route kind %d index %u dropped: %s\n", index, route->type, route->index,
                     openEnd ? "its last volume has no end point" : "its length is 0");
      destroyRoute(route);
      continue;
    }
    reportDegenerateVolumes(route);
    attachSplines(route);
    ++i;
  }
  // Looked up after the drops, so the pointer cannot refer to a destroyed route; a main route of
  // length 0 is gone by now and gives null.
  m_mainRoute = findVolumeList(0, 0);
  m_mainLength = m_mainRoute != nullptr ? routeLength(m_mainRoute) : 0.0f;
  // The failure is only recorded. The remaining stages still run and finalised is set, and the
  // caller gets the code at the end.
  if (m_mainRoute == nullptr || m_mainRoute->volumes.isEmpty())
    result = KT_FAIL(KtErr::kMissingObject, "TrackSpace %u: no main route", index);
  // This count bounds the neighbour walks while branches are being mapped; it is taken again
  // below, once connectors have been added and unmappable routes removed.
  m_volumeTotal = 0;
  for (TrackSpaceVolumeList* route : routes) m_volumeTotal += route->volumes.count();

  for (uint32_t i = 0; i < routes.count();) {
    TrackSpaceVolumeList* route = routes[i];
    if (route->volumes.isEmpty()) {
      ++i;
      continue;
    }
    // Main routes map onto the lap one to one, so distances need no scaling.
    if (route->type == TrackSpaceVolumeList::kMain) {
      route->startVolume = 0;
      route->endVolume = route->volumes.count() - 1;
      route->startOnMain = 0.0f;
      route->endOnMain = m_mainLength;
      route->scale = 1.0f;
      route->wrapsStart = 0;
      route->wrapDistance = route->scaleBeforeWrap = route->scaleAfterWrap = 0.0f;
    } else if (isBranch(route)) {
      if (mapBranch(route) != 0) {  // logged there; out of memory stays the thread's last error
        destroyRoute(route);
        continue;
      }
    }
    ++i;
  }
  m_volumeTotal = 0;
  for (TrackSpaceVolumeList* route : routes) m_volumeTotal += route->volumes.count();
  // Runs after the connectors are inserted, so they are tested against the objects as well.
  assignObjects();
  fileLines();
  finalised = 1;
  return result;
}

// Fixes where the branch leaves and rejoins the lap, then the scale from branch distance to main
// distance, then the stretch outside the main route. Needs the main route linked and measured, and
// a branch length above 0, which finalise ensures. When it fails, no main volume is left pointing
// at the branch, so the caller can destroy it.
KtErrorCode TrackSpace::mapBranch(TrackSpaceVolumeList* route) {
  TrackSpaceVolume* first = route->volumes[0];
  TrackSpaceVolume* last = route->volumes[route->volumes.count() - 1];
  TrackSpaceVolume* leaves = findVolumeAt(originOf(first->startTransform), nullptr, 1);
  TrackSpaceVolume* rejoins = findVolumeAt(originOf(last->getEndTransform()), nullptr, 1);
  // Mapping needs both ends inside the main route; nothing is linked before this is known.
  if (leaves == nullptr || rejoins == nullptr) {
    KtLog::warning("GAME", "TrackSpace %u: route kind %d index %u dropped: it %s outside the main route\n", index, route->type,
                   route->index, leaves == nullptr ? "starts" : "ends");
    return KtErr::kMalformed;
  }
  // The main volume records the first real volume of the branch, not the connector that is later
  // put in front of it.
  KT_FAIL_IF(leaves->branchStarts.append(first) != 0, KtErr::kNoMemory, "TrackSpace %u: no room to link route kind %d index %u",
             index, route->type, route->index);
  if (rejoins->branchEnds.append(last) != 0) {
    leaves->branchStarts.remove(leaves->branchStarts.count() - 1);  // the route goes: no link may stay behind
    return KT_FAIL(KtErr::kNoMemory, "TrackSpace %u: no room to link route kind %d index %u", index, route->type,
                   route->index);
  }
  // A provisional link: addConnector replaces it with the connector, and if that fails the branch
  // stays joined directly to the main route.
  first->prev = leaves;
  // Stores the volume's id rather than its position in the array; the two differ when volumes were
  // skipped.
  route->startVolume = leaves->id;
  // If the main volume starts at 120 and the branch begins 4 into it, startOnMain is 124.
  route->startOnMain = leaves->startDistance + leaves->getLocalDistance(first->startTransform);
  last->next = rejoins;
  route->endVolume = rejoins->id;
  route->endOnMain = rejoins->startDistance + rejoins->getLocalDistance(last->getEndTransform());

  const float c = routeLength(route);
  const float mainLength = m_mainLength;
  if (route->endOnMain >= route->startOnMain) {
    // Main distance gained per unit of branch distance: leaving at 200 and rejoining at 300 over a
    // branch of 80 gives 1.25.
    route->scale = (route->endOnMain - route->startOnMain) / c;
  } else {
    // The branch crosses the main route's start line.
    route->scale = (route->endOnMain + mainLength - route->startOnMain) / c;
    for (TrackSpaceVolume* volume : route->volumes) {
      if (!volume->getAlternativeStart()) continue;
      // The first volume with an alternative start is taken as the place where the lap restarts.
      // In the same example, with a wrap at 100, the part before it scales by (1000 - 900) / 100 =
      // 1 and the part after it by 50 / (120 - 100) = 2.5, so the main distance reaches the full
      // lap exactly at the wrap.
      const float wrap = volume->startDistance;
      // A wrap at either end of the route would divide by zero: keep the plain scale.
      if (wrap > 0.0f && c - wrap > 0.0f) {
        route->wrapsStart = 1;
        route->wrapDistance = wrap;
        route->scaleBeforeWrap = (mainLength - route->startOnMain) / wrap;
        route->scaleAfterWrap = route->endOnMain / (c - wrap);
      }
      // Only the first such volume is considered, even when its distance was unusable.
      break;
    }
  }

  // The count and the scans below come before the connector is inserted, so they see only the
  // branch's own volumes.
  const uint32_t n = route->volumes.count();
  // These defaults stand when every midpoint lies inside the main route: the whole branch then
  // counts as the stretch.
  route->firstOffMain = first;
  route->lastOffMain = last;
  for (uint32_t i = 0; i < n; ++i)
    if (findVolumeAt(halfWayOrigin(route->volumes[i]), nullptr, 1) == nullptr) {
      route->firstOffMain = route->volumes[i];
      break;
    }
  // The decrement inside the condition lets the unsigned index reach 0 and stop without wrapping.
  for (uint32_t i = n; i-- > 0;)
    if (findVolumeAt(halfWayOrigin(route->volumes[i]), nullptr, 1) == nullptr) {
      route->lastOffMain = route->volumes[i];
      break;
    }
  // When a single volume is outside, the stretch is widened by one neighbour on each side. At the
  // ends of the branch those neighbours are the main volumes linked above, so a branch of one
  // volume runs from where it leaves to where it rejoins.
  if (route->firstOffMain == route->lastOffMain) {
    TrackSpaceVolume* only = route->firstOffMain;
    if (only->prev != nullptr) route->firstOffMain = only->prev;
    if (only->next != nullptr) route->lastOffMain = only->next;
  }
  // Without its connector the branch still maps; only the run of distance out of the main route is missing.
  (void)addConnector(route, leaves);
  return 0;
}

// Puts a copy of the main volume where the branch leaves in front of the branch. The copy is
// filled completely before it enters the route, so a failure leaves the route as it was.
KtErrorCode TrackSpace::addConnector(TrackSpaceVolumeList* route, TrackSpaceVolume* onMain) {
  TrackSpaceVolume* first = route->volumes[0];
  TrackSpaceVolume* connector = createVolume(route);
  auto* end = ktPoolNew<Property_EndPoint>(allocator);
  if (connector == nullptr || end == nullptr) {
    ktPoolDelete(allocator, connector);
    ktPoolDelete(allocator, end);
    return KT_FAIL(KtErr::kNoMemory, "TrackSpace %u: no room for the connector of route kind %d index %u", index,
                   route->type, route->index);
  }
  // The link is one way: the main volume's own next still follows the main route, so only a walk
  // back from the branch comes through here.
  connector->prev = onMain;
  connector->next = first;
  connector->id = TrackSpaceVolume::kConnectorId;
  connector->startTransform = onMain->startTransform;
  // The end shape goes into the connector's own end point, so it matches the main volume's end and
  // not the start of the branch volume that follows.
  for (uint32_t i = 0; i < 2; ++i) {
    connector->setWidth(i, onMain->getWidth(i));
    connector->setTrackWidth(i, onMain->getTrackWidth(i));
    connector->setHeight(i, onMain->getHeight(i));
    end->width[i] = onMain->getEndWidth(i);
    end->trackWidth[i] = onMain->getEndTrackWidth(i);
    end->height[i] = onMain->getEndHeight(i);
  }
  for (uint32_t i = 0; i < 4; ++i) {
    connector->setCorner(i, onMain->getCorner(i));
    connector->setTrackCorner(i, onMain->getTrackCorner(i));
    end->corners[i] = onMain->getEndCorner(i);
    end->trackCorners[i] = onMain->getEndTrackCorner(i);
  }
  end->transform = onMain->getEndTransform();
  end->hasTransform = true;
  connector->endPoint = end;
  // The planes are copied rather than rebuilt, so the connector contains the same points as the
  // main volume.
  for (uint32_t i = 0; i < 6; ++i) connector->planes[i] = onMain->planes[i];
  // The casts hold only for track space 0, whose volumes are of the gameplay class.
  if (index == 0) {
    auto* to = static_cast<TrackSpaceGameplayVolume*>(connector);
    const auto* from = static_cast<const TrackSpaceGameplayVolume*>(onMain);
    to->trackSidePlanes[0] = from->trackSidePlanes[0];
    to->trackSidePlanes[1] = from->trackSidePlanes[1];
  }
  connector->m_axis = onMain->m_axis;
  connector->m_startCos = onMain->m_startCos;
  connector->m_endCos = onMain->m_endCos;
  connector->ignoredPlane = onMain->ignoredPlane;
  // The connector runs from minus its length up to 0, for example from -12 to 0, so the branch's
  // own volumes keep their distances and its length does not change.
  connector->startDistance = -onMain->length;
  connector->length = onMain->length;
  for (uint32_t kind = 0; kind < 6; ++kind) connector->setFlag(kind, onMain->getFlag(kind));
  for (const TrackSpaceProperty* property : onMain->properties) {
    const auto kind = static_cast<int32_t>(property->type);
    // Only kinds from kRendering to kAiHint are carried over. Each is cloned, so the connector
    // does not share a property with the main volume.
    if (kind < TrackSpaceProperty::kRendering || kind > TrackSpaceProperty::kAiHint) continue;
    TrackSpaceProperty* copy = property->clone(allocator);
    if (copy != nullptr && connector->properties.append(copy) != 0) ktPoolDelete(allocator, copy);
  }
  // These lists share the object pointers instead of copying the objects. A failed append is
  // ignored and only leaves that entry out of the connector.
  for (RaceTrackObject* object : onMain->pickups) (void)connector->pickups.append(object);
  for (TrackSpaceObjectEntry* object : onMain->trackSpaceObjects) (void)connector->trackSpaceObjects.append(object);
  for (RaceTrackObject* object : onMain->trophies) (void)connector->trophies.append(object);
  // Every existing volume moves up one index, so the first real volume is now at 1, as fileLines
  // expects.
  if (route->volumes.insert(0, connector) != 0) {
    ktPoolDelete(allocator, connector);
    return KT_FAIL(KtErr::kNoMemory, "TrackSpace %u: no room to add the connector of route kind %d index %u", index,
                   route->type, route->index);
  }
  // Changed only after the insert succeeded; otherwise the branch would point back at a deleted
  // connector.
  first->prev = connector;
  return 0;
}

void TrackSpace::assignObjects() {
  // Tests each object against the volumes of all routes, so one object may be listed in several
  // volumes. The lists hold pointers to entries that stay in their object lists.
  for (const TrackSpaceObjectList* list : objectLists)
    for (TrackSpaceObjectEntry* entry : list->entries) {
      // The overlap test takes unit axes; an object's frame comes from data as it was written.
      KtMatrix4 object = entry->transform;
      // Works on the local copy, so the entry keeps its transform as it was read.
      Utils::orthonormalise(object);
      // A dimension of 1 stands for 10 units, so the half extent is 5 times the value: 2 becomes
      // 10 on each side.
      const float objectHalf[3] = {entry->dimensions.x * 5.0f, entry->dimensions.y * 5.0f, entry->dimensions.z * 5.0f};
      for (TrackSpaceVolumeList* route : routes)
        for (TrackSpaceVolume* volume : route->volumes) {
          if (!volume->hasEnd()) continue;
          KtMatrix4 half;
          Utils::interpolateTransform(half, volume->getStartTransform(), volume->getEndTransform(), 0.5f);
          // The box is centred on the halfway frame, so the larger side is used for both. Heights
          // of -5 and 15 give a half height of 15, which reaches below the volume: an object just
          // outside may be assigned, but one inside is not missed for being off centre.
          const float cellHalf[3] = {std::fmax(std::fabs(volume->width[0]), volume->width[1]),
                                     std::fmax(std::fabs(volume->height[0]), volume->height[1]), volume->length * 0.5f};
          if (Utils::testBoxOverlap(object, objectHalf, half, cellHalf) && volume->trackSpaceObjects.append(entry) != 0)
            KtLog::warning("GAME", "TrackSpace %u: no room to assign an object to volume %u\n", index, volume->id);
        }
    }
}
