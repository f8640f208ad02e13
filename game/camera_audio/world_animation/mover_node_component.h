// The path of a basic or spinner mover: node objects (where the mover goes, how long the way
// takes, how it eases, which angle a spinner reaches) and the collection that names them in
// order on the mover's object.
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"
#include "world/kt_component_init_context.h"
#include "world/kt_game_component.h"

#include <cstdint>

class KtEventComponent;
class KtIAllocPool;
class MoverManagerSystem;

struct MoverEasePoint {
  float x = 0.0f;
  float y = 0.0f;
};

// The node event fired when a mover reaches a node (its text is not known; the hash binds).
inline constexpr uint32_t kMoverNodeEvent = 0x97a47149u;

class MoverNodeComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kNameCapacity = 64;

  explicit MoverNodeComponent(MoverManagerSystem* owner = nullptr) : manager(owner) {}
  // "AnimationTime", "EaseInOutShape", "EaseInOutPoint1", "EaseInOutPoint2", "Angle": a missing
  // one keeps its default and gives 87 (a missing "Angle" at once).
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  // Listed with the manager while active.
  KtErrorCode activate() override;
  KtErrorCode deactivate() override;

  // The node object's world transform (identity without one).
  const KtMatrix4* getTransform() const;
  // The node event on the node object; nothing without an event component.
  void fireNodeEvent();
  // The point of the node's Bezier curve at parameter t (t itself is the curve parameter).
  MoverEasePoint ease(float t) const;
  // The inner control points of a shape name ("linear", "ease in", "ease out", "ease in out",
  // "user defined"; any other text is linear): x1, y1, x2, y2.
  static void controlPoints(const char* shape, const KtVector4& user1, const KtVector4& user2, float out[4]);
  // B(t) from (0, 0) to (1, 1) over the inner points p (x1, y1, x2, y2).
  static MoverEasePoint bezier(const float p[4], float t);

  KtVector4 EaseInOutPoint1;
  KtVector4 EaseInOutPoint2;
  char name[kNameCapacity] = {};
  char EaseInOutShape[16] = "linear";
  float AnimationTime = 1.0f;
  float Angle = 0.0f;
  MoverManagerSystem* manager;
  KtEventComponent* events = nullptr;
};

class CollectionComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kMaxNames = 16;

  explicit CollectionComponent(KtIAllocPool* namePool = nullptr);
  ~CollectionComponent() override;
  // "node1" to "node16" in order; an absent or empty one is left out, every "$" becomes "_".
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode destroy(KtGameObjectDefinitions& defs) override;

  // Appends a name ("$" turned into "_"); 12 when full or out of memory (the name is skipped).
  KtErrorCode addName(const char* text);
  uint32_t getCount() const { return count; }
  // Null past the count.
  const char* getName(uint32_t index) const { return index < count ? names[index] : nullptr; }

  uint32_t count = 0;
  char* names[kMaxNames] = {};

private:
  void freeNames();
  KtIAllocPool* m_pool;
};
