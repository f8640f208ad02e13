// The base of every game UI control node: it offers itself under its "controlId" to its page
// (or to a parent control) once its package has loaded, pushes its requested shown state to the
// node every frame, and turns the answers of its class (text key, animation frame) into what
// the engine shows.
#pragma once

#include "ui/kt_ui_control.h"

#include <cstdint>

class KtSharedString;
class UiPage;

class UiControl : public KtUIControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("CTBS");
  explicit UiControl(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : KtUIControl(provider, typeCode) {}
  const char* getClassName() const override { return "UiControl"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  // The node's record, then "controlId" when present.
  [[nodiscard]] KtErrorCode loadProperties(const KtUINodeRecord& record) override;
  // Registers with the screen's page or the parent control (never with controlId 0).
  KtErrorCode onLoaded() override;
  // Pushes getShown to the node and holds the animation at getAnimationFrame when it is set.
  void update(const KtUIFrameRecord& frame) override;
  // While shown: the text key's text ("<key>" for a localised key the language lacks).
  bool getText(KtSharedString& out) const override;

  virtual void setDrawEnabled(bool) {}
  // (x, y) in 0..1 screen units against element 0 of the set: a 2D element directly, a 3D one
  // by the ray of the UI camera "camera0" (false without it, or without set or element).
  virtual bool hitTest(float x, float y) const;
  virtual void registerChild(uint32_t, UiControl*) {}
  virtual void setOwnerPage(UiPage* page) { m_ownerPage = page; }
  virtual UiPage* getOwnerPage() const { return m_ownerPage; }
  virtual void setShown(uint8_t shown) { m_shown = shown; }
  virtual uint8_t getShown() const { return m_shown; }
  virtual float getAnimationFrame() const { return -1.0f; }
  // Plays every display's element animation from from to to.
  virtual void playAnimation(float from, float to);
  // The element set's alpha becomes alpha x 65535 (nothing without a set).
  virtual void setAlpha(float alpha);
  // Every display's element takes the layer's key in bits 1 to 7, keeping its pass bit.
  virtual void setDrawLayer(int32_t layer);
  // The list's own control answers true: a page hands it to its list as the list's control.
  virtual bool isListControl() const { return false; }
  virtual const char* getTextKey() const { return nullptr; }
  virtual bool isTextLocalised() const { return false; }

  // The key byte of a layer: (127 - layer) x 2, or 254 (layer 0's) when 127 - layer is negative
  // as a signed byte.
  static uint8_t layerKey(int32_t layer);
  uint32_t getControlId() const { return m_controlId; }
  // The animation spans played, by test controls that record them.
  float lastPlayFrom = -1.0f;
  float lastPlayTo = -1.0f;
  // The key the elements draw with; layer 0's until set.
  uint8_t getDrawLayerKey() const { return m_drawLayerKey; }

private:
  uint32_t m_controlId = 0;
  UiPage* m_ownerPage = nullptr;
  uint8_t m_shown = 0;
  uint8_t m_drawLayerKey = 254;
};
