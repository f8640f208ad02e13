// The platform's listener list: fixed slots, no allocation.
#include "camera_audio/world_animation/parent_transform_broadcaster.h"

// Keeps the riders of a platform in a packed array, passes them its transform changes and tells
// them when it goes away; the walks stop at the first null slot, so removal must close its gap: A,
// B, C without A becomes B, C.
void ParentTransformBroadcaster::addListener(IParentTransformListener* listener) {
  for (IParentTransformListener*& slot : listeners) {
    if (slot != nullptr) continue;
    slot = listener;
    return;
  }
}

KtErrorCode ParentTransformBroadcaster::removeListener(IParentTransformListener* listener) {
  for (uint32_t i = 0; i < kMaxListeners && listeners[i] != nullptr; ++i) {
    if (listeners[i] != listener) continue;
    for (uint32_t j = i; j + 1 < kMaxListeners; ++j) listeners[j] = listeners[j + 1];
    listeners[kMaxListeners - 1] = nullptr;
    return 0;
  }
  return kNotRegistered;
}

void ParentTransformBroadcaster::setTransform(const KtMatrix4& next) {
  // A listener may read the platform's transform: it still holds previous until all are told.
  const KtMatrix4 previous = transform;
  for (uint32_t i = 0; i < kMaxListeners && listeners[i] != nullptr; ++i) listeners[i]->parentTransformChanged(previous, next);
  transform = next;
}

uint32_t ParentTransformBroadcaster::getCount() const {
  uint32_t n = 0;
  while (n < kMaxListeners && listeners[n] != nullptr) ++n;
  return n;
}

void ParentTransformBroadcaster::releaseListeners() {
  IParentTransformListener* riders[kMaxListeners];
  // The list is copied and emptied before the calls, so a rider that calls removeListener from
  // parentGone gets kNotRegistered and does not shift the entries being walked.
  for (uint32_t i = 0; i < kMaxListeners; ++i) riders[i] = listeners[i], listeners[i] = nullptr;
  for (uint32_t i = 0; i < kMaxListeners && riders[i] != nullptr; ++i) riders[i]->parentGone(this);
}
