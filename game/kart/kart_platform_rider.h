// How a kart rides moving platforms: each frame it registers with the platform under its
// wheels (a mover or a lily pad), and when that platform moves the kart's body moves with it.
#pragma once

#include "camera_audio/world_animation/parent_transform_broadcaster.h"

class Kart;
class KtGameComponentHierarchy;

class KartPlatformRider : public IParentTransformListener {
public:
  explicit KartPlatformRider(Kart* owner);
  ~KartPlatformRider() override { leave(); }
  KartPlatformRider(const KartPlatformRider&) = delete;
  KartPlatformRider& operator=(const KartPlatformRider&) = delete;

  // The platform of the first wheel probe that hit one; registers there, leaving the old one.
  void update();
  // Off the platform it rides, if any.
  void leave();
  // The platform moved from previous to next: the body takes the same change.
  void parentTransformChanged(const KtMatrix4& previous, const KtMatrix4& next) override;
  void parentGone(const ParentTransformBroadcaster* gone) override {
    if (gone == platform) platform = nullptr;
  }
  // The broadcaster of a world object's mover settings, else of its lily pad; null for neither.
  static ParentTransformBroadcaster* platformOf(KtGameComponentHierarchy* object);

  ParentTransformBroadcaster* platform = nullptr;

private:
  Kart* m_kart;
};
