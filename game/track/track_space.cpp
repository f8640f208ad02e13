// Track space model: routes and their volumes, the queries by point and by distance, and the
// registries of race objects.
#include "track/track_space.h"

#include "base/core/kt_log.h"
#include "track/race_track_object.h"
#include "track/track_space_object.h"
#include "track/track_space_property.h"
#include "track/track_space_reading.h"
#include "track/track_space_spline_set.h"
#include "track/track_space_system.h"
#include "track/track_space_volume.h"
#include "ui/utils/utils.h"

#include <cmath>

TrackSpaceVolumeList::TrackSpaceVolumeList(TrackSpace* space, KtIAllocPool* pool)
    : trackSpace(space), volumes(pool), properties(pool), m_pool(pool) {
  TrackSpaceReading::prepare(volumes);
  TrackSpaceReading::prepare(properties);
}

// The route owns its volumes and properties, which must have come from the same pool.
TrackSpaceVolumeList::~TrackSpaceVolumeList() {
  for (TrackSpaceVolume* volume : volumes) ktPoolDelete(m_pool, volume);
  for (TrackSpaceProperty* property : properties) ktPoolDelete(m_pool, property);
}

// The order of this array gives kind its meaning, from 0 for noReset to 4 for unsafeToMaterialise.
// Reordering it would set the wrong flag without any error; a kind of 5 or more is ignored.
void TrackSpaceVolumeList::setPropertyFlag(uint32_t kind, uint8_t v) {
  uint8_t* flags[] = {&noReset, &noWrongWay, &underCover, &racingLine, &unsafeToMaterialise};
  if (kind < 5) *flags[kind] = v;
}

TrackSpace::TrackSpace(KtIAllocPool* pool, TrackSpaceSystem* owner, uint32_t spaceIndex)
    : allocator(pool), system(owner), index(spaceIndex), globalProperties(pool), routes(pool), objectLists(pool) {
  TrackSpaceReading::prepare(globalProperties);
  TrackSpaceReading::prepare(routes);
  TrackSpaceReading::prepare(objectLists);
}

TrackSpace::~TrackSpace() {
  reset();
  clear();
}

TrackSpaceSplineSet* TrackSpace::getSplineSet() const { return system != nullptr ? system->getSplineSet() : nullptr; }

// Only the finalised mark goes: routes and volumes stay, but getTransformAtDistance answers 0
// until it is set again.
void TrackSpace::reset() { finalised = 0; }

// Frees all routes, with their volumes, and the properties and object lists. Volume pointers kept
// elsewhere, such as search hints or a TrackCursor's volume, are dangling afterwards. finalised is
// left alone, which is why the destructor calls reset as well.
void TrackSpace::clear() {
  for (TrackSpaceVolumeList* route : routes) ktPoolDelete(allocator, route);
  for (TrackSpaceProperty* property : globalProperties) ktPoolDelete(allocator, property);
  for (TrackSpaceObjectList* list : objectLists) ktPoolDelete(allocator, list);
  // Emptied vectors give their storage back, so a cleared track space holds nothing.
  (void)routes.setCapacity(0, KtVector<TrackSpaceVolumeList*>::kUnbounded);
  (void)globalProperties.setCapacity(0, KtVector<TrackSpaceProperty*>::kUnbounded);
  (void)objectLists.setCapacity(0, KtVector<TrackSpaceObjectList*>::kUnbounded);
  m_mainRoute = nullptr;
  m_mainLength = 0.0f;
  m_volumeTotal = 0;
  loaded = 0;
}

// A route is returned only once the routes vector holds it, so the caller never owns it. When the
// append fails it is deleted here and the answer is null.
TrackSpaceVolumeList* TrackSpace::addRoute(int32_t type, uint32_t routeIndex) {
  auto* route = ktPoolNew<TrackSpaceVolumeList>(allocator, this, allocator);
  if (route == nullptr) return nullptr;
  route->type = type;
  route->index = routeIndex;
  if (routes.append(route) != 0) {
    ktPoolDelete(allocator, route);
    return nullptr;
  }
  return route;
}

// Track space 0 gets gameplay volumes, every other index art volumes. Creating them here keeps
// addVolume the same for both.
TrackSpaceVolume* TrackSpace::createVolume(TrackSpaceVolumeList* route) {
  if (index == 0) return ktPoolNew<TrackSpaceGameplayVolume>(allocator, allocator, route);
  return ktPoolNew<TrackSpaceArtVolume>(allocator, allocator, route);
}

TrackSpaceVolume* TrackSpace::addVolume(TrackSpaceVolumeList* route, uint16_t id, const KtMatrix4& start,
                                        const float width[2], const float trackWidth[2], const float height[2]) {
  TrackSpaceVolume* volume = createVolume(route);
  if (volume == nullptr) return nullptr;
  volume->id = id;
  volume->startTransform = start;
  for (uint32_t i = 0; i < 2; ++i) {
    volume->setWidth(i, width[i]);
    volume->setTrackWidth(i, trackWidth[i]);
    volume->setHeight(i, height[i]);
  }
  // The corners come after the start transform and all sizes are set; a later change to those
  // needs them computed again.
  volume->computeCorners();
  if (route->volumes.append(volume) != 0) {
    ktPoolDelete(allocator, volume);
    return nullptr;
  }
  return volume;
}

TrackSpaceVolumeList* TrackSpace::findVolumeList(uint32_t type, uint32_t routeIndex) const {
  for (TrackSpaceVolumeList* route : routes)
    if (route->type == static_cast<int32_t>(type) && route->index == routeIndex) return route;
  return nullptr;
}

// Relies on the volumes being in track order, as only the last one is read: a start of 900 and a
// length of 50 give 950. A missing or empty route gives 0.
float TrackSpace::getVolumeListLength(uint32_t type, uint32_t routeIndex) const {
  const TrackSpaceVolumeList* route = findVolumeList(type, routeIndex);
  if (route == nullptr || route->volumes.isEmpty()) return 0.0f;
  const TrackSpaceVolume* last = route->volumes[route->volumes.count() - 1];
  return last->startDistance + last->length;
}

uint32_t TrackSpace::getVolumeCount(uint32_t type, uint32_t routeIndex) const {
  const TrackSpaceVolumeList* route = findVolumeList(type, routeIndex);
  return route != nullptr ? route->volumes.count() : 0;
}

TrackSpaceVolume* TrackSpace::findVolume(uint32_t type, uint32_t routeIndex, uint32_t n) const {
  const TrackSpaceVolumeList* route = findVolumeList(type, routeIndex);
  return route != nullptr && n < route->volumes.count() ? route->volumes[n] : nullptr;
}

TrackSpaceVolume* TrackSpace::testVolumeContains(const KtVector4& point, TrackSpaceVolume* volume) const {
  return volume != nullptr && volume->contains(point) ? volume : nullptr;
}

// The 1 limits the search to main routes, so a point that lies only in a pit lane or shortcut
// gives null.
TrackSpaceVolume* TrackSpace::findSplineVolumeAt(const KtVector3& point) const {
  return findVolumeAt({point.x, point.y, point.z, 1.0f}, nullptr, 1);
}

TrackSpaceVolume* TrackSpace::testSplineVolumeContains(const KtVector3& point, TrackSpaceVolume* volume) const {
  return testVolumeContains({point.x, point.y, point.z, 1.0f}, volume);
}

uint32_t TrackSpace::getRouteVolumeCount(const TrackSpaceVolume* volume) const {
  return volume != nullptr && volume->list != nullptr ? volume->list->volumes.count() : 0;
}

TrackSpaceVolume* TrackSpace::getRouteVolume(const TrackSpaceVolume* volume, uint32_t index) const {
  // The count is 0 for a null volume or one without a route, so the index test also guards the
  // pointers that follow it.
  return index < getRouteVolumeCount(volume) ? volume->list->volumes[index] : nullptr;
}

bool TrackSpace::getAIRoute(uint32_t index, AIRoute& out) const {
  if (index >= routes.count()) return false;
  const TrackSpaceVolumeList* route = routes[index];
  out = AIRoute{};
  out.kind = route->type;
  // The AI spline is preferred only when it really has a path; otherwise the route's own spline
  // stands in. Either may be missing, and the path is then null.
  const TrackSpaceSplineRecord* record = route->aiSpline != nullptr && route->aiSpline->path != nullptr ? route->aiSpline : route->spline;
  out.path = record != nullptr ? record->path : nullptr;
  const uint32_t n = route->volumes.count();
  // The entry is the second volume where there is one: of three volumes, entry is number 1 and
  // exit number 2. With a single volume both are number 0, and with none both are null.
  out.entry = n > 0 ? route->volumes[n > 1 ? 1 : 0] : nullptr;
  out.exit = n > 0 ? route->volumes[n - 1] : nullptr;
  return true;
}

void TrackSpace::setAIRouteLine(uint32_t index, Spline* line) {
  if (index < routes.count()) routes[index]->aiLine = line;
}

bool TrackSpace::isInsideVolume(const KtVector4& point, TrackSpaceVolume* volume) const {
  return testVolumeContains(point, volume) != nullptr;
}

// Tries the volumes linked to the hint first, as a moving object is usually still close to its
// last volume, then scans the routes in order and takes the first volume holding the point.
// mainRouteOnly restricts only the scan: a walk from a hint can still return a volume of another
// route. A hint must have its list set.
TrackSpaceVolume* TrackSpace::findVolumeAt(const KtVector4& point, TrackSpaceVolume* hint, uint32_t mainRouteOnly) const {
  auto inside = [&point](const TrackSpaceVolume* volume) { return volume->contains(point); };
  if (hint != nullptr)
    if (TrackSpaceVolume* found = walk(hint, inside)) return found;
  for (TrackSpaceVolumeList* route : routes) {
    // The hint's own route is left to the walk above and is not scanned again.
    if (hint != nullptr && route->type == hint->list->type && route->index == hint->list->index) continue;
    if (mainRouteOnly == 1 && route->type != TrackSpaceVolumeList::kMain) continue;
    for (TrackSpaceVolume* volume : route->volumes)
      if (volume->contains(point)) return volume;
  }
  return nullptr;
}

// Like findVolumeAt, but only volumes of the asked type count, and of the asked index unless
// routeIndex is -1, which accepts every route of the type. A hint on another route is ignored.
TrackSpaceVolume* TrackSpace::findVolumeAtInRoute(const KtVector4& point, TrackSpaceVolume* hint, uint32_t type,
                                                  int32_t routeIndex) const {
  auto asked = [type, routeIndex](const TrackSpaceVolumeList* route) {
    return route->type == static_cast<int32_t>(type) &&
           (routeIndex == -1 || route->index == static_cast<uint32_t>(routeIndex));
  };
  // The walk follows a branch's links into the main route: only volumes of the asked routes count.
  auto inside = [&point, &asked](const TrackSpaceVolume* volume) {
    return asked(volume->list) && volume->contains(point);
  };
  if (hint != nullptr && asked(hint->list))
    if (TrackSpaceVolume* found = walk(hint, inside)) return found;
  // A named route is searched in full even after a failed walk.
  if (routeIndex != -1) return findVolumeInList(point, type, static_cast<uint32_t>(routeIndex));
  for (TrackSpaceVolumeList* route : routes) {
    if (route->type != static_cast<int32_t>(type)) continue;
    for (TrackSpaceVolume* volume : route->volumes)
      if (volume->contains(point)) return volume;
  }
  return nullptr;
}

TrackSpaceVolume* TrackSpace::findVolumeInList(const KtVector4& point, uint32_t type, uint32_t routeIndex) const {
  const TrackSpaceVolumeList* route = findVolumeList(type, routeIndex);
  if (route == nullptr) return nullptr;
  for (TrackSpaceVolume* volume : route->volumes)
    if (volume->contains(point)) return volume;
  return nullptr;
}

// The point only picks the volume; the distance is then worked out from the whole transform. The
// answer 0 also stands for a point outside every volume, so callers that must tell the two apart
// need findVolumeAt.
float TrackSpace::getTrackDistance(const KtMatrix4& transform, TrackSpaceVolume* hint) const {
  KtVector4 point = transform.col[3];
  point.w = 0.0f;
  const TrackSpaceVolume* volume = findVolumeAt(point, hint, 0);
  return volume != nullptr ? volume->getTrackDistance(transform) : 0.0f;
}

// Gives the transform on the main route at distance d, wrapped by the lap length, and returns 1.
// On 0, out holds a default matrix rather than its old content.
int TrackSpace::getTransformAtDistance(KtMatrix4& out, float d, TrackSpaceVolume* hint) const {
  out = KtMatrix4{};
  if (!loaded || !finalised) return 0;
  const float mainLength = m_mainLength;
  // Without a main route of positive length there is nothing to wrap onto.
  if (!(mainLength > 0.0f)) return 0;
  // Wrap into 0..L with a distance of exactly L (or a whole multiple above it) staying L.
  if (d > mainLength) {
    // With a main length of 1000, a distance of 2500 becomes 500.
    d = std::fmod(d, mainLength);
    if (d == 0.0f) d = mainLength;
  }
  if (d < 0.0f) {
    // fmod keeps the sign of d, so a length is added back: with 1000, -200 stays -200 and becomes
    // 800. A whole negative lap such as -1000 leaves zero and is not raised to 1000.
    d = std::fmod(d, mainLength);
    if (d < 0.0f) d += mainLength;
  }
  const TrackSpaceVolumeList* mainRoute = nullptr;
  for (const TrackSpaceVolumeList* route : routes)
    if (route->type == TrackSpaceVolumeList::kMain) {
      mainRoute = route;
      break;
    }
  // Distances are main-route distances: a walk from a branch hint passes over the branch's own.
  auto covers = [d, mainRoute](const TrackSpaceVolume* volume) {
    // The end is excluded, so where one volume ends at 50 and the next starts there, 50 belongs to
    // the next. A volume of zero length can never match, which keeps the division below from
    // dividing by zero.
    return volume->list == mainRoute && volume->startDistance <= d && d < volume->startDistance + volume->length;
  };
  const TrackSpaceVolume* found = hint != nullptr ? walk(hint, covers) : nullptr;
  for (uint32_t i = 0; mainRoute != nullptr && found == nullptr && i < mainRoute->volumes.count(); ++i)
    if (covers(mainRoute->volumes[i])) found = mainRoute->volumes[i];
  if (found == nullptr) return 0;
  // A volume starting at 200 with length 80 gives 0.25 for a distance of 220, a quarter of the way
  // from its start transform to its end transform.
  const float t = (d - found->startDistance) / found->length;
  Utils::interpolateTransform(out, found->startTransform, found->getEndTransform(), t);
  return 1;
}

// Looks on main route 0 only and takes d as it is: unlike getTransformAtDistance it does not wrap,
// so a distance outside the route gives null.
TrackSpaceVolume* TrackSpace::findVolumeAtDistance(float d, TrackSpaceVolume* hint) const {
  auto covers = [d](const TrackSpaceVolume* volume) {
    // Both ends count here. A distance on the border of two volumes fits both, and without a hint
    // the earlier one in the list is returned.
    return volume->startDistance <= d && d <= volume->startDistance + volume->length;
  };
  // A hint on a branch is not used, because the distances along a branch are not main-route
  // distances.
  if (hint != nullptr && hint->list->type == TrackSpaceVolumeList::kMain && hint->list->index == 0)
    if (TrackSpaceVolume* found = walk(hint, covers)) return found;
  const TrackSpaceVolumeList* mainRoute = findVolumeList(0, 0);
  if (mainRoute == nullptr) return nullptr;
  for (TrackSpaceVolume* volume : mainRoute->volumes)
    if (covers(volume)) return volume;
  return nullptr;
}

// Static objects, and any value not listed, end in the default case.
KtVector<RaceTrackObject*>& TrackSpace::registryOf(TrackSpaceVolume* volume, Registry registry) {
  switch (registry) {
    case kPickups: return volume->pickups;
    case kTrophies: return volume->trophies;
    case kPointsGates: return volume->pointsGates;
    case kStarPickups: return volume->starPickups;
    case kSphereObjects: return volume->sphereObjects;
    default: return volume->staticObjects;
  }
}

namespace {
// Pickups, trophies and gates live on the main route and shortcuts; the others on every route.
bool searches(int32_t routeType, uint32_t registry) {
  // Depends on the order of the Registry values: the first three must stay pickups, trophies and
  // points gates. The tests against kStarPickups below split the registries by order too.
  if (registry <= 2) return routeType == TrackSpaceVolumeList::kMain || routeType == TrackSpaceVolumeList::kShortcut;
  return routeType >= TrackSpaceVolumeList::kMain && routeType <= TrackSpaceVolumeList::kShortcut;
}
} // namespace

// Files the object in at most one volume of each searched route, so it can be listed on several
// routes at once. An object that lies in no volume is silently left out. Nothing checks for an
// earlier registration: a second call adds second entries.
void TrackSpace::registerObject(RaceTrackObject* object, Registry registry) {
  const KtVector4 position = object->getTrackPosition();
  for (TrackSpaceVolumeList* route : routes) {
    if (!searches(route->type, registry)) continue;
    // Asking for the exact type and index lets each route answer for itself where routes overlap.
    TrackSpaceVolume* volume =
        findVolumeAtInRoute(position, nullptr, static_cast<uint32_t>(route->type), static_cast<int32_t>(route->index));
    if (volume == nullptr) continue;
    if (registryOf(volume, registry).append(object) != 0) {
      KtLog::warning("GAME", "TrackSpace: no room to register an object in volume %u\n", volume->id);
      continue;
    }
    // Reached only after a successful append, so the references match the entries made. An object
    // filed at 300 on the first route and 40 on the second keeps 300 and has two references.
    if (registry >= kStarPickups) object->trackAdd(volume->getTrackDistance(object->worldTransform));
  }
}

// Goes through every volume instead of looking up the position, so an object that has moved since
// it was registered is still found.
void TrackSpace::unregisterObject(RaceTrackObject* object, Registry registry) {
  for (TrackSpaceVolumeList* route : routes) {
    if (!searches(route->type, registry)) continue;
    for (TrackSpaceVolume* volume : route->volumes) {
      KtVector<RaceTrackObject*>& list = registryOf(volume, registry);
      for (uint32_t i = 0; i < list.count(); ++i) {
        if (list[i] != object) continue;
        list.remove(i);
        // One reference goes for each entry removed, which mirrors registerObject; the last one
        // takes the object off its manager's list.
        if (registry >= kStarPickups) object->trackRemove();
        break;
      }
      // An emptied list gives its storage back. The capacity test skips lists that hold none.
      if (list.isEmpty() && list.capacity() != 0) (void)list.setCapacity(0, KtVector<RaceTrackObject*>::kUnbounded);
    }
  }
}

// Each pair below must be used with the same kind, since an object is looked for only in the
// registry named. Pickups, trophies and points gates take no track reference, so registering them
// does not set their track distance; the other three kinds do.
void TrackSpace::registerPickup(RaceTrackObject* object) { registerObject(object, kPickups); }
void TrackSpace::unregisterPickup(RaceTrackObject* object) { unregisterObject(object, kPickups); }
void TrackSpace::registerTrophy(RaceTrackObject* object) { registerObject(object, kTrophies); }
void TrackSpace::unregisterTrophy(RaceTrackObject* object) { unregisterObject(object, kTrophies); }
void TrackSpace::registerPointsGate(RaceTrackObject* object) { registerObject(object, kPointsGates); }
void TrackSpace::unregisterPointsGate(RaceTrackObject* object) { unregisterObject(object, kPointsGates); }
void TrackSpace::registerStarPickup(RaceTrackObject* object) { registerObject(object, kStarPickups); }
void TrackSpace::unregisterStarPickup(RaceTrackObject* object) { unregisterObject(object, kStarPickups); }
void TrackSpace::registerSphereObject(RaceTrackObject* object) { registerObject(object, kSphereObjects); }
void TrackSpace::unregisterSphereObject(RaceTrackObject* object) { unregisterObject(object, kSphereObjects); }
void TrackSpace::registerStaticObject(RaceTrackObject* object) { registerObject(object, kStaticObjects); }
void TrackSpace::unregisterStaticObject(RaceTrackObject* object) { unregisterObject(object, kStaticObjects); }
