// The runtime model of a track's semantic layout: routes of volumes (main route, pit lanes,
// shortcuts), gameplay objects and track properties, and the queries karts, AI and cameras ask
// every frame: which volume holds a point, how far along the lap it is, where a distance lies.
#pragma once

#include "ai/ai_route_source.h"
#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"

#include <cstdint>

class GameValueCollection;
class GameValueDatabase;
class KtIXmlReader;
class Property_EndPoint;
class RaceTrackObject;
class Spline;
class TrackSpace;
class TrackSpaceObjectList;
class TrackSpaceProperty;
class TrackSpaceSplineSet;
class TrackSpaceSystem;
class TrackSpaceVolume;
struct TrackSpaceSplineRecord;

// One route: an ordered chain of volumes with its mapping onto the main route.
class TrackSpaceVolumeList {
public:
  enum Kind : int32_t { kUnrecognised = -1, kMain = 0, kPitLane = 1, kShortcut = 2 };

  TrackSpaceVolumeList(TrackSpace* space, KtIAllocPool* pool);
  ~TrackSpaceVolumeList();  // destroys the volumes and properties
  TrackSpaceVolumeList(const TrackSpaceVolumeList&) = delete;
  TrackSpaceVolumeList& operator=(const TrackSpaceVolumeList&) = delete;

  // Route flag of property kinds 0 (no_reset) to 4 (unsafe_to_materialise).
  void setPropertyFlag(uint32_t kind, uint8_t v);
  bool isMainRoute() const { return type == kMain && index == 0; }

  TrackSpace* trackSpace;
  int32_t type = kUnrecognised;
  uint32_t index = 0;
  uint32_t numVolumes = 0;
  uint32_t startVolume = 0;
  uint32_t endVolume = 0;
  float startOnMain = 0.0f;
  float endOnMain = 0.0f;
  float scale = 1.0f;
  uint8_t wrapsStart = 0;
  float wrapDistance = 0.0f;
  float scaleBeforeWrap = 0.0f;
  float scaleAfterWrap = 0.0f;
  TrackSpaceVolume* firstOffMain = nullptr;
  TrackSpaceVolume* lastOffMain = nullptr;
  uint8_t main = 0, boost = 0, boost2 = 0, vip = 0, containsVip = 0, aiRecovery = 0, excludeFromRequirements = 0;
  uint8_t noReset = 0, noWrongWay = 0, underCover = 0, racingLine = 0, unsafeToMaterialise = 0;
  KtVector<TrackSpaceVolume*> volumes;
  KtVector<TrackSpaceProperty*> properties;
  TrackSpaceSplineRecord* spline = nullptr;
  Spline* powerupLine = nullptr;
  TrackSpaceSplineRecord* aiSpline = nullptr;
  Spline* aiLine = nullptr;  // the AI's line of a pit lane or shortcut, the AI's own

private:
  KtIAllocPool* m_pool;
};

class TrackSpace : public AIRouteSource {
public:
  // index 0 builds gameplay volumes, 1 art volumes; everything comes from allocator.
  TrackSpace(KtIAllocPool* allocator, TrackSpaceSystem* system, uint32_t index);
  ~TrackSpace() override;
  TrackSpace(const TrackSpace&) = delete;
  TrackSpace& operator=(const TrackSpace&) = delete;

  // Queries: read-only, from the game thread once loaded and finalised. An empty track space
  // answers null, 0 or the identity.
  TrackSpaceVolumeList* findVolumeList(uint32_t type, uint32_t index) const;
  float getVolumeListLength(uint32_t type, uint32_t index) const;
  uint32_t getVolumeCount(uint32_t type, uint32_t index) const;
  // Volume n of the route; null when the route is absent or n is past its count.
  TrackSpaceVolume* findVolume(uint32_t type, uint32_t index, uint32_t n) const;
  TrackSpaceVolume* testVolumeContains(const KtVector4& point, TrackSpaceVolume* volume) const;
  bool isInsideVolume(const KtVector4& point, TrackSpaceVolume* volume) const;
  // Around hint first (its successor before itself), then every route in order.
  TrackSpaceVolume* findVolumeAt(const KtVector4& point, TrackSpaceVolume* hint, uint32_t mainRouteOnly) const;
  // Among the routes of one kind (one route when index is not -1).
  TrackSpaceVolume* findVolumeAtInRoute(const KtVector4& point, TrackSpaceVolume* hint, uint32_t type,
                                        int32_t index) const;
  TrackSpaceVolume* findVolumeInList(const KtVector4& point, uint32_t type, uint32_t index) const;
  // Main-route distance of the transform's origin; 0 outside every volume.
  float getTrackDistance(const KtMatrix4& transform, TrackSpaceVolume* hint) const;
  // 1 and the transform at main-route distance d (wrapped into 0..L); 0 and the identity when no
  // volume covers it or there is no main route of positive length.
  int getTransformAtDistance(KtMatrix4& out, float d, TrackSpaceVolume* hint) const;
  // The main-route volume covering d (closed at both ends, so a boundary gives the earlier one).
  TrackSpaceVolume* findVolumeAtDistance(float d, TrackSpaceVolume* hint) const;

  // What a spline's grid asks: the main-route volume at a point, containment, a volume's route.
  TrackSpaceVolume* findSplineVolumeAt(const KtVector3& point) const override;
  TrackSpaceVolume* testSplineVolumeContains(const KtVector3& point, TrackSpaceVolume* volume) const override;
  uint32_t getRouteVolumeCount(const TrackSpaceVolume* volume) const override;
  TrackSpaceVolume* getRouteVolume(const TrackSpaceVolume* volume, uint32_t index) const override;
  // The routes as the AI's route lines see them: kind, path (the route's AI spline, else its
  // track-space spline), second and last volumes.
  uint32_t getAIRouteCount() const override { return routes.count(); }
  bool getAIRoute(uint32_t index, AIRoute& out) const override;
  void setAIRouteLine(uint32_t index, Spline* line) override;

  // Registries of race objects: pickups, trophies and points gates in routes of kinds 0 and 2;
  // star pickups, sphere and static objects in every kind, each holding a track reference per
  // volume it is registered in.
  void registerPickup(RaceTrackObject* object);
  void unregisterPickup(RaceTrackObject* object);
  void registerTrophy(RaceTrackObject* object);
  void unregisterTrophy(RaceTrackObject* object);
  void registerPointsGate(RaceTrackObject* object);
  void unregisterPointsGate(RaceTrackObject* object);
  void registerStarPickup(RaceTrackObject* object);
  void unregisterStarPickup(RaceTrackObject* object);
  void registerSphereObject(RaceTrackObject* object);
  void unregisterSphereObject(RaceTrackObject* object);
  void registerStaticObject(RaceTrackObject* object);
  void unregisterStaticObject(RaceTrackObject* object);

  // Filling: read a document, or generate routes from the spline set; then finalise. Each fails
  // with a code and a log line; what could be read stays usable.
  [[nodiscard]] KtErrorCode load(KtIXmlReader& reader);
  [[nodiscard]] KtErrorCode buildFromSplines();
  // Drops what it cannot measure (a log line each) and succeeds; 14 only without a main route.
  [[nodiscard]] KtErrorCode finalise();
  void linkVolumes(TrackSpaceVolumeList* route, uint32_t routeNumber);
  // Clears finalised; clear destroys routes, volumes, properties and object lists.
  void reset();
  void clear();

  // Making parts (also for fixtures): a route appended with kind and index, a volume of this
  // track space's class appended to its route. Null when there is no room.
  TrackSpaceVolumeList* addRoute(int32_t type, uint32_t index);
  TrackSpaceVolume* addVolume(TrackSpaceVolumeList* route, uint16_t id, const KtMatrix4& start, const float width[2],
                              const float trackWidth[2], const float height[2]);
  TrackSpaceVolume* createVolume(TrackSpaceVolumeList* route);

  // Template attributes of element (Part of the file's "ObjectTemplate", camera and rendering
  // properties) with prefix: the three texts; false when there is no name.
  bool readTemplateNames(KtIXmlReader& reader, const char* prefix, char file[64], char type[64], char name[64]);
  // Resolves them into a game-value collection instance; out stays invalid without a type or
  // database. Returns the name, or null when the element names no template.
  const char* readTemplateInstance(KtIXmlReader& reader, const char* prefix, GameValueCollection& out, char name[64]);

  KtIAllocPool* allocator;
  TrackSpaceSystem* system;
  uint32_t index;
  KtVector<TrackSpaceProperty*> globalProperties;
  KtVector<TrackSpaceVolumeList*> routes;
  KtVector<TrackSpaceObjectList*> objectLists;
  uint8_t loaded = 0;
  uint8_t finalised = 0;
  // Game values that object and camera templates resolve against; null leaves them unresolved.
  const GameValueDatabase* gameValues = nullptr;

  TrackSpaceSplineSet* getSplineSet() const;
  // The neighbour walk around hint: a forward cursor from hint's next and a backward one from
  // hint take turns, forward first, so the order is hint.next, hint, hint.next.next, hint.prev,
  // ... It stops on a match, when both cursors run out, after a test made while both stood on
  // one volume (a closed route is covered), or after budget tests, so links that never meet
  // cannot loop for ever.
  template <class Test>
  static TrackSpaceVolume* walkNeighbours(TrackSpaceVolume* hint, const Test& test, uint32_t budget);
  TrackSpaceVolumeList* getMainRoute() const { return m_mainRoute; }
  float getMainLength() const { return m_mainLength; }

private:
  enum Registry : uint32_t { kPickups, kTrophies, kPointsGates, kStarPickups, kSphereObjects, kStaticObjects };
  static KtVector<RaceTrackObject*>& registryOf(TrackSpaceVolume* volume, Registry registry);
  void registerObject(RaceTrackObject* object, Registry registry);
  void unregisterObject(RaceTrackObject* object, Registry registry);
  template <class Test>
  TrackSpaceVolume* walk(TrackSpaceVolume* hint, const Test& test) const {
    return walkNeighbours(hint, test, m_volumeTotal + 2);
  }

  // Readers of the document's elements (track_space_reader.cpp).
  void readTrackspace(KtIXmlReader& reader, KtErrorCode& failure);
  void readVolumeList(KtIXmlReader& reader, KtErrorCode& failure);
  void readVolume(KtIXmlReader& reader, TrackSpaceVolumeList* route, KtErrorCode& failure);
  void readSplineProperties(KtIXmlReader& reader, TrackSpaceVolumeList* route, KtErrorCode& failure);
  void readRouteProperty(KtIXmlReader& reader, TrackSpaceVolumeList* route, KtErrorCode& failure);
  void readVolumeProperty(KtIXmlReader& reader, TrackSpaceVolume* volume, KtErrorCode& failure);
  void readGlobalProperty(KtIXmlReader& reader, KtErrorCode& failure);
  void readObjectList(KtIXmlReader& reader, KtErrorCode& failure);
  void readObject(KtIXmlReader& reader, TrackSpaceObjectList* list, KtErrorCode& failure);
  // A property of a kind read at a place: made, filled from its data element, kept when valid.
  TrackSpaceProperty* readProperty(KtIXmlReader& reader, int32_t kind, TrackSpaceVolumeList* route, KtErrorCode& failure);
  void readEndPoint(KtIXmlReader& reader, const TrackSpaceVolumeList* route, Property_EndPoint& out);
  // The frame of route's spline at parameter t; false when the set holds no such spline.
  bool splineTransform(const TrackSpaceVolumeList* route, float t, KtMatrix4& out) const;

  // Building (track_space_build.cpp).
  void reorderVipRoutes();
  void reportDegenerateVolumes(const TrackSpaceVolumeList* route) const;
  [[nodiscard]] KtErrorCode mapBranch(TrackSpaceVolumeList* route);
  [[nodiscard]] KtErrorCode addConnector(TrackSpaceVolumeList* route, TrackSpaceVolume* onMain);
  void assignObjects();
  void attachSplines(TrackSpaceVolumeList* route);
  // Measures the routes' lines and files them in their volume grids, with a log line each.
  void fileLines();

public:
  // One log line with the line's name, kind, length, segment count and grid cell count.
  void logLine(const Spline& line) const;

private:
  void destroyRoute(TrackSpaceVolumeList* route);

  TrackSpaceVolumeList* m_mainRoute = nullptr;
  float m_mainLength = 0.0f;
  // Bound of the neighbour walk: every volume once, so broken links never loop for ever.
  uint32_t m_volumeTotal = 0;
  // The route being read, for end points that fall back to its spline.
  TrackSpaceVolumeList* m_readingRoute = nullptr;
};

#include "track/track_space_volume.h"

template <class Test>
TrackSpaceVolume* TrackSpace::walkNeighbours(TrackSpaceVolume* hint, const Test& test, uint32_t budget) {
  TrackSpaceVolume* forward = hint->next;
  TrackSpaceVolume* backward = hint;
  bool forwardTurn = true;
  while ((forward != nullptr || backward != nullptr) && budget != 0) {
    const bool same = forward == backward;
    TrackSpaceVolume*& cursor = forwardTurn ? forward : backward;
    if (cursor != nullptr) {
      --budget;
      if (test(cursor)) return cursor;
      if (same) return nullptr;
      cursor = forwardTurn ? cursor->next : cursor->prev;
    }
    forwardTurn = !forwardTurn;
  }
  return nullptr;
}
