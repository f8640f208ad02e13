// What the track space knows of a race object (pickups, trophies, gates, gameplay objects): its
// world transform and its counted track reference. A stand-in until the race objects land.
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

  // The first reference stores the distance and files the object in its manager's list; later
  // ones only count.
  inline void addTrackReference(float distance);
  // The last release takes the object out of the list and sets its distance to -1.
  inline void releaseTrackReference();
  float getTrackDistance() const { return m_trackDistance; }
  uint32_t getTrackReferenceCount() const { return m_references; }
  RaceTrackObject* nextInList() const { return m_next; }

private:
  friend class RaceTrackObjectList;
  float m_trackDistance = -1.0f;
  uint32_t m_references = 0;
  RaceTrackObject* m_next = nullptr;
};

// A manager's objects in increasing track distance (intrusive: it allocates nothing).
class RaceTrackObjectList {
public:
  RaceTrackObject* head() const { return m_head; }
  void insert(RaceTrackObject* object) {
    RaceTrackObject** at = &m_head;
    while (*at != nullptr && (*at)->m_trackDistance <= object->m_trackDistance) at = &(*at)->m_next;
    object->m_next = *at;
    *at = object;
  }
  void remove(RaceTrackObject* object) {
    for (RaceTrackObject** at = &m_head; *at != nullptr; at = &(*at)->m_next)
      if (*at == object) {
        *at = object->m_next;
        object->m_next = nullptr;
        return;
      }
  }

private:
  RaceTrackObject* m_head = nullptr;
};

inline void RaceTrackObject::addTrackReference(float distance) {
  if (m_references++ != 0) return;
  m_trackDistance = distance;
  if (manager != nullptr) manager->insert(this);
}

inline void RaceTrackObject::releaseTrackReference() {
  if (m_references == 0 || --m_references != 0) return;
  if (manager != nullptr) manager->remove(this);
  m_trackDistance = -1.0f;
}
