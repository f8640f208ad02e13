// The aim guide a kart shows while it holds a ricochet bubble: a row of small bubble models laid
// on the ground straight ahead of the kart, each set on the surface by a probe and turned to the
// kart's target, the row ending where the track cannot be driven on. The nodes are spawned once
// with the kart and only moved, shown and hidden afterwards.
#pragma once

#include "kart/kart_model_object.h"

#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"

#include <cstdint>

class Kart;
class KtIAllocPool;
class KtPhysicsWorld;

class BlueBubbleAimAssist {
public:
  static constexpr const char* kNodeModel = "vaid://vyr_package/models/powerups/max/powerup_bubble_ricochet_lrg.mdl";
  // Identity axes far out of the world: where a hidden node stands.
  static const KtMatrix4& hiddenTransform();

  struct Tuning {
    int32_t nodeCount = 0;
    float nodeSpacing = 0.0f;
    float groundDistance = 0.0f;
    float nodeScale = 0.0f;
    float contactSize = 0.0f;
    float firstNodeOffset = 0.0f;
  };
  // One node: its model object (when the kart system can spawn one) and where it stands.
  struct Node {
    KartModelObject model;
    KtMatrix4 transform;
    bool visible = false;
  };
  // What one probe met.
  struct GroundHit {
    KtVector4 position;
    KtVector4 normal;
    bool driveable = false;
  };
  // Static collision only; the physics world's by default, tests script their own.
  using GroundProbe = bool (*)(void* context, const KtVector4& from, const KtVector4& to, GroundHit& out);

  // pool: the karts' pool the nodes come from (the default pool when null).
  BlueBubbleAimAssist(KtPhysicsWorld* world, KtIAllocPool* pool);
  ~BlueBubbleAimAssist();
  BlueBubbleAimAssist(const BlueBubbleAimAssist&) = delete;
  BlueBubbleAimAssist& operator=(const BlueBubbleAimAssist&) = delete;

  // The six values, the kart, and the nodes made afresh (a node count of 0 or less makes none).
  void initialise(Kart* owner);
  void destroyNodes();
  void show();
  void hide();
  // Lays the row out; nothing while hidden.
  void update();
  void setGroundProbe(GroundProbe probe, void* context) {
    m_probe = probe;
    m_probeContext = context;
  }

  KtIAllocPool* allocator;
  Kart* kart = nullptr;
  Node* nodes = nullptr;
  KtPhysicsWorld* physicsWorld;
  uint32_t nodeCount = 0;
  uint8_t active = 0;
  Tuning tuning;

private:
  void createNode(uint32_t index);
  void hideFrom(uint32_t first);
  void place(Node& node, const KtMatrix4& transform);
  bool probe(const KtVector4& from, const KtVector4& to, GroundHit& out) const;
  GroundProbe m_probe = nullptr;
  void* m_probeContext = nullptr;
};
