// What the track space knows of a race object (pickups, trophies, gates, gameplay objects): its
// world transform and its counted track reference. A gameplay control on several routes is
// listed once, at the distance of its first route, until its last reference goes.
#pragma once

#include "base/math/kt_matrix4.h"

#include <cstdint>

class RaceTrackObjectList;

class RaceTrackObject {
public:
  // Origin (fourth row) is the object's position.
  KtMatrix4 worldTransform;
  // The manager whose list, ordered by track distance, holds the object while it is referenced.
  RaceTrackObjectList* manager = nullptr;
  // The gameplay control this entry stands for (null for other race objects).
  void* owner = nullptr;
  // What the computer drivers read of the owner: its kind (pick-ups: 0 fuel, 1 and 2 power-ups)
  // and its live state word and active byte (null: state 0, active).
  int32_t kind = 0;
  const uint32_t* liveState = nullptr;
  const uint8_t* liveActive = nullptr;

  // The first reference stores the distance and files the object in its manager's list; later
  // ones only count.
  inline void trackAdd(float distance);
  // The last release takes the object out of the list and sets its distance to -1.
  inline void trackRemove();
  // The object's position (fourth component 0), what the track space and the AI place it by.
  KtVector4 getTrackPosition() const { return {worldTransform.col[3].x, worldTransform.col[3].y, worldTransform.col[3].z, 0.0f}; }
  float getTrackDistance() const { return m_trackDistance; }
  bool isListed() const { return m_listed; }
  uint32_t getTrackReferenceCount() const { return m_references; }
  RaceTrackObject* nextInList() const { return m_next; }

private:
  friend class RaceTrackObjectList;
  float m_trackDistance = -1.0f;
  uint32_t m_references = 0;
  bool m_listed = false;
  RaceTrackObject* m_next = nullptr;
};

// A manager's objects in increasing track distance (intrusive: it allocates nothing). An object
// goes after every listed one of equal or smaller distance, so equal distances keep their order.
class RaceTrackObjectList {
public:
  RaceTrackObject* head() const { return m_head; }
  uint32_t count() const { return m_count; }
  void insert(RaceTrackObject* object) {
    if (object->m_listed) return;
    RaceTrackObject** at = &m_head;
    while (*at != nullptr && (*at)->m_trackDistance <= object->m_trackDistance) at = &(*at)->m_next;
    object->m_next = *at;
    *at = object;
    object->m_listed = true;
    ++m_count;
  }
  void remove(RaceTrackObject* object) {
    for (RaceTrackObject** at = &m_head; *at != nullptr; at = &(*at)->m_next)
      if (*at == object) {
        *at = object->m_next;
        object->m_next = nullptr;
        object->m_listed = false;
        --m_count;
        return;
      }
  }

private:
  RaceTrackObject* m_head = nullptr;
  uint32_t m_count = 0;
};

inline void RaceTrackObject::trackAdd(float distance) {
  if (m_references++ != 0) return;
  m_trackDistance = distance;
  if (manager != nullptr) manager->insert(this);
}

inline void RaceTrackObject::trackRemove() {
  if (m_references == 0 || --m_references != 0) return;
  if (manager != nullptr) manager->remove(this);
  m_trackDistance = -1.0f;
}
