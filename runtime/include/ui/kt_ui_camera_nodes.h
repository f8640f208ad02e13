// Nodes that drive the UI camera director: the camera node makes its own element set's cameras
// current, the target node its set's look-at point, and the control node either for the set
// its connection names. None reacts to the common pins or relays them.
#pragma once

#include "ui/kt_ui_camera_director.h"
#include "ui/kt_ui_control.h"

// The director of the node's UI system; null without one.
KtUICameraDirector* ktUICameraDirectorOf(const KtUINodeBase& node);

class KtUICameraNode : public KtUINodeBase {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("UICM");
  explicit KtUICameraNode(KtIUIServices* provider) : KtUINodeBase(provider, kTypeCode) {}
  const char* getClassName() const override { return "UICameraNode"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  bool canFocus() const override { return false; }
  // The base's, then "blendTime", "blendType", "wobbleFactor" and "tweakFactor" when present.
  [[nodiscard]] KtErrorCode loadProperties(const KtUINodeRecord& record) override;
  // "next" one update after an "activate".
  void update(const KtUIFrameRecord& frame) override;
  // "activate": "activated", then the director; "complete" (the director's) is passed on.
  void handleSignal(const KtUIConnection& connection, KtUINodeBase* sender, KtUINodeBase* source,
                    uint32_t cause) override;
  const KtUICameraSettings* getCameraSettings() const override { return &m_settings; }
  // Leaves the director's list before going.
  void shutdown() override;
  // The blend type of a "blendType" hash; other hashes keep current.
  static uint32_t blendTypeOf(uint32_t hash, uint32_t current);

protected:
  KtUICameraSettings m_settings;
  uint8_t m_pendingNext = 0;
};

class KtUICameraTargetNode : public KtUINodeBase {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("UICT");
  explicit KtUICameraTargetNode(KtIUIServices* provider) : KtUINodeBase(provider, kTypeCode) {}
  const char* getClassName() const override { return "UICameraTargetNode"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  bool canFocus() const override { return false; }
  // "activate": the node's set becomes the director's target; "next" at once.
  void handleSignal(const KtUIConnection& connection, KtUINodeBase* sender, KtUINodeBase* source,
                    uint32_t cause) override;
};

// One node for several camera sets: each connection's "elementId" attribute names the set.
class KtUICameraControlNode : public KtUINodeBase {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("UICC");
  explicit KtUICameraControlNode(KtIUIServices* provider) : KtUINodeBase(provider, kTypeCode) {}
  const char* getClassName() const override { return "UICameraControlNode"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  bool canFocus() const override { return false; }
  // The base's, then "blendTime" and "blendType".
  [[nodiscard]] KtErrorCode loadProperties(const KtUINodeRecord& record) override;
  // "activateCamera" and "activateTarget" need the attribute (22 recorded and the pin ignored
  // without it); "complete" comes from the director without one and is passed on.
  void handleSignal(const KtUIConnection& connection, KtUINodeBase* sender, KtUINodeBase* source,
                    uint32_t cause) override;
  const KtUICameraSettings* getCameraSettings() const override { return &m_settings; }
  void shutdown() override;

private:
  KtUICameraSettings m_settings;
};
