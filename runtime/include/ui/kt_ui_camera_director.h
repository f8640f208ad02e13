// The UI camera director: UI packages move a 3D camera the game owns. Camera nodes name element
// sets of camera elements; the director hands their field of view, position and look-at target,
// one per display class, to the game's listener with the node's blend settings, and tells the
// node "complete" when the listener says its blend has ended.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/math/kt_vector4.h"

#include <cstdint>

class KtIUIServices;
class KtUICameraDirector;
class KtUICameraElement;
class KtUIElementSet;
class KtUINodeBase;
class KtUISignalRouter;
struct KtUIFrameRecord;

// A camera node's blend settings, read by the director in this order.
struct KtUICameraSettings {
  float blendTime = 1.0f;
  uint32_t blendType = 1;  // 0 linear, 1 ease in and out, 2 ease in, 3 ease out
  float wobbleFactor = 1.0f;
  float tweakFactor = 1.0f;
};

// The game's camera as the director drives it. Slots are display classes 0 to 2.
class KtIUICameraListener {
public:
  virtual ~KtIUICameraListener() = default;
  virtual void setFov(uint32_t slot, float fov) = 0;
  virtual void setPosition(uint32_t slot, const KtVector4& position) = 0;
  virtual void setLookAt(uint32_t slot, const KtVector4& position, const KtVector4& target) = 0;
  // The listener answers onBlendComplete through this director.
  virtual void attachDirector(KtUICameraDirector* director) = 0;
  virtual void setBlendTime(float seconds) = 0;
  virtual void setBlendType(uint32_t type) = 0;
  virtual void setWobbleFactor(float factor) = 0;
  virtual void setTweakFactor(float factor) = 0;
  // The node whose set was activated; the listener names it again in onBlendComplete.
  virtual void startBlend(KtUINodeBase* node) = 0;
  virtual void setThumbAxes(const KtVector4& axes) = 0;
  virtual void setZoom(float zoom) = 0;
};

class KtUICameraDirector {
public:
  static constexpr uint32_t kSlots = 3;
  static constexpr uint32_t kReservedEntries = 10;
  static constexpr float kDefaultFov = 0.7853982f;  // pi / 4

  // The owner's UI pool holds the list; its UI system's router finds the sets.
  explicit KtUICameraDirector(KtIUIServices* owner);
  virtual ~KtUICameraDirector() = default;
  KtUICameraDirector(const KtUICameraDirector&) = delete;
  KtUICameraDirector& operator=(const KtUICameraDirector&) = delete;

  // From the oldest listed set up to the one node activated: each set's node hears "complete",
  // its cameras are switched off and it leaves the list. A node not listed changes nothing.
  virtual void onBlendComplete(KtUINodeBase* node);

  // Makes the cameras of the id's set current and lists the set, unless it is already the
  // newest or its camera elements are incomplete. A list that cannot grow records 12 (logged):
  // the set is applied but never completes.
  void activate(uint32_t elementId, KtUINodeBase* node);
  // The previous target's cameras are switched off; the id's set (kept even when not usable)
  // becomes the target and, when usable, gives the look-at point of each slot.
  void setTarget(uint32_t elementId);
  // Null detaches; a listener hears nothing until the next activate or setTarget.
  void setListener(KtIUICameraListener* listener);
  // The frame's thumb axes and zoom go to the listener.
  void handOverInput(const KtUIFrameRecord& frame);
  uint32_t getActiveCount() const { return m_active.count(); }
  // Before a set is freed: it stops being the target and leaves the list, its cameras off.
  void removeElementSet(KtUIElementSet* set);
  // Before a node goes: its entries leave the list, so "complete" never reaches freed memory.
  void forgetNode(const KtUINodeBase* node);
  // Forgets list and target without touching them (the sets are being freed wholesale).
  void clear();

  KtUIElementSet* getActiveSet(uint32_t index) const { return m_active[index].set; }
  KtUINodeBase* getActiveNode(uint32_t index) const { return m_active[index].node; }
  KtUIElementSet* getTargetSet() const { return m_targetSet; }
  uint32_t getTargetSetId() const { return m_targetSetId; }
  const KtVector4& getPosition(uint32_t slot) const { return m_positions[slot]; }
  const KtVector4& getTarget(uint32_t slot) const { return m_targets[slot]; }
  float getFov(uint32_t slot) const { return m_fovs[slot]; }
  float getAspect(uint32_t slot) const { return m_aspects[slot]; }
  KtIUICameraListener* getListener() const { return m_listener; }

private:
  struct Entry {
    KtUIElementSet* set;
    KtUINodeBase* node;  // the node that activated the set
  };
  // The camera element serving each slot; generic when one element serves all three.
  struct Serving {
    KtUICameraElement* slots[kSlots] = {};
    bool generic = false;
  };
  KtUISignalRouter* router() const;
  static bool findServing(const KtUIElementSet& set, Serving& out);
  static void switchOff(KtUIElementSet& set);
  void tellSlot(uint32_t slot);

  KtIUIServices* m_owner;
  KtIUICameraListener* m_listener = nullptr;
  KtVector<Entry> m_active;
  KtVector4 m_positions[kSlots] = {};
  KtVector4 m_targets[kSlots] = {};
  float m_fovs[kSlots] = {kDefaultFov, kDefaultFov, kDefaultFov};
  float m_aspects[kSlots] = {1.0f, 1.0f, 1.0f};
  uint32_t m_targetSetId = 0;
  KtUIElementSet* m_targetSet = nullptr;
};
