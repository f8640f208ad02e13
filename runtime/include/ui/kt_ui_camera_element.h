// Elements that do more than draw: the camera element carries a UI camera placed in a package
// (field of view, aspect, projection kind, an optional target) with its renderer context; the
// centre element keeps the box round its children centred on its origin, per display.
#pragma once

#include "ui/kt_ui_element_base.h"

// Hidden until the camera director switches it on.
class KtUICameraElement : public KtUIElementBase {
public:
  static constexpr uint32_t kTypeKey = 0xAB4171CEu;
  using KtUIElementBase::KtUIElementBase;
  // Gives the camera context back to the UI system.
  ~KtUICameraElement() override;
  const char* getClassName() const override { return "KtUICameraElement"; }
  uint32_t getTypeKey() const override { return kTypeKey; }
  bool isCameraElement() const override { return true; }
  // The base's load, then "fov", "aspect" and "isortho" (each required: a missing one answers
  // the lookup's code) and "targtrans" when present. The first camera under a parent makes
  // the camera context; later ones make none.
  KtErrorCode load(const KtUIElementDescription& description) override;
  // The base's, then hidden unless active.
  KtErrorCode onLoaded() override;
  // Shown while on; a call that changes nothing does nothing.
  void setActive(bool on) override;
  KtUICameraContext* getCameraHandle() const override { return m_cameraHandle; }

  float getFov() const { return m_fov; }
  float getAspect() const { return m_aspect; }
  bool isOrtho() const { return m_isOrtho != 0; }
  bool hasTarget() const { return m_hasTarget != 0; }
  const KtMatrix4& getTargetMatrix() const { return m_targetMatrix; }
  bool isActive() const { return m_active != 0; }

private:
  float m_fov = 0.0f;
  float m_aspect = 0.0f;
  uint8_t m_isOrtho = 0;
  uint8_t m_hasTarget = 0;
  KtMatrix4 m_targetMatrix;
  uint8_t m_active = 0;
  KtUICameraContext* m_cameraHandle = nullptr;
};

// Moves its children so that the box round the shown ones is centred on its origin along the
// chosen axes, for each active display on its own. It re-centres while triggered, while
// enabled, or always when no node governs it.
class KtUICentreElement : public KtUIElementBase {
public:
  static constexpr uint32_t kTypeKey = 0x062530CBu;
  static constexpr int32_t kTriggerFrames = 5;
  using KtUIElementBase::KtUIElementBase;
  const char* getClassName() const override { return "KtUICentreElement"; }
  uint32_t getTypeKey() const override { return kTypeKey; }
  // "centreX", "centreY" and "centreZ" (false when absent), then the base's load.
  KtErrorCode load(const KtUIElementDescription& description) override;
  void draw(const KtUIDrawContext& context) override;

  void setAxes(bool x, bool y, bool z);
  const KtVector4& getAxes() const { return m_centreAxes; }
  // Asks for a few frames of re-centring.
  void trigger() { m_triggerFrames = kTriggerFrames; }
  int32_t getTriggerFrames() const { return m_triggerFrames; }
  void setEnabled(bool on) { m_enabled = on ? 1 : 0; }
  bool isEnabled() const { return m_enabled != 0; }

private:
  void recentre(int32_t display);

  KtVector4 m_centreAxes{0, 0, 0, 0};
  int32_t m_triggerFrames = 0;
  uint8_t m_enabled = 0;
};
