// Platforms that carry what rests on them: each listener is told the platform's transform
// before and after every change, so it can follow the platform by the difference.
#pragma once

#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"

#include <cstdint>

class KtGameComponent;

// Implemented by what rides platforms (karts, weapons). owner is the component the listener
// belongs to: the lily pad tells karts from other riders by it.
class IParentTransformListener {
public:
  explicit IParentTransformListener(KtGameComponent* ownerComponent = nullptr) : owner(ownerComponent) {}
  virtual ~IParentTransformListener() = default;
  virtual void parentTransformChanged(const KtMatrix4& previous, const KtMatrix4& next) = 0;
  // The platform went away (deactivated or destroyed) with the listener still on it.
  virtual void parentGone(const class ParentTransformBroadcaster* platform) { (void)platform; }

  KtGameComponent* owner;
};

// Embedded by value in a platform. The filled slots are always the first ones (removal closes
// the gap), so the first empty slot ends the list. Listeners are not owned: one that goes away
// removes itself first, and a platform that goes away tells those still on it.
class ParentTransformBroadcaster {
public:
  ParentTransformBroadcaster() = default;
  ~ParentTransformBroadcaster() { releaseListeners(); }
  ParentTransformBroadcaster(const ParentTransformBroadcaster&) = delete;
  ParentTransformBroadcaster& operator=(const ParentTransformBroadcaster&) = delete;

  static constexpr uint32_t kMaxListeners = 16;
  // What removeListener answers for a listener that is not registered.
  static constexpr KtErrorCode kNotRegistered = 16;

  // Into the first empty slot; a seventeenth is dropped (it simply is not carried). A listener
  // added twice is told twice.
  void addListener(IParentTransformListener* listener);
  // Takes out the first copy and closes the gap; kNotRegistered (list unchanged) when absent.
  KtErrorCode removeListener(IParentTransformListener* listener);
  // Tells every listener (previous = the stored transform), then stores next.
  void setTransform(const KtMatrix4& next);
  void setTransformQuiet(const KtMatrix4& next) { transform = next; }
  const KtMatrix4* getTransform() const { return &transform; }
  uint32_t getCount() const;
  // Empties the list, telling each listener that was on it (parentGone).
  void releaseListeners();

  KtMatrix4 transform;
  IParentTransformListener* listeners[kMaxListeners] = {};
};
