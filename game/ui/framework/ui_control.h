// The base of every game UI control node: it offers itself under its "controlId" to its page
// (or to a parent control) once its package has loaded, pushes its requested shown state to the
// node every frame, and turns the answers of its class (text key, animation frame) into what
// the engine shows.
#pragma once

#include "base/math/kt_colour_rgba.h"
#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"
#include "ui/kt_ui_control.h"

#include <cstdint>

class KtSharedString;
class KtUIElementBase;
class PerkDescription;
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

  // While shown with an override name: the record of that name takes the control's colour,
  // matrices, texture and handle (the category's id while the texture is not there).
  bool getOverrideId(uint32_t& id) const override;

  virtual void setDrawEnabled(bool) {}
  // (x, y) in 0..1 screen units against element 0 of the set: a 2D element directly, a 3D one
  // by the ray of the UI camera "camera0" (false without it, or without set or element).
  virtual bool hitTest(float x, float y) const;
  virtual void registerChild(uint32_t, UiControl*) {}
  virtual UiControl* getChildControl() const { return nullptr; }
  virtual void setOwnerPage(UiPage* page) { m_ownerPage = page; }
  virtual UiPage* getOwnerPage() const { return m_ownerPage; }
  virtual void setShown(uint8_t shown) { m_shown = shown; }
  virtual uint8_t getShown() const { return m_shown; }
  // Whether the node's data binding (through its binding, or through its data reference) is
  // bound to a property.
  virtual bool hasBoundPropertyAt(uint32_t index) const;
  virtual bool hasBoundProperty() const;
  virtual uint32_t getListId() const { return 0; }
  virtual void setAnimationFrame(float) {}
  virtual void setAnimationFrameSource(const float*) {}
  virtual float getAnimationFrame() const { return -1.0f; }
  // Plays every display's element animation from from to to.
  virtual void playAnimation(float from, float to);
  // Whether the last display that has an element still plays; false without elements.
  virtual bool isAnimationPlaying() const;
  // The element set's alpha becomes alpha x 65535 (nothing without a set).
  virtual void setAlpha(float alpha);
  // Every display's element takes the layer's key in bits 1 to 7, keeping its pass bit.
  virtual void spareHook(const void*) {}
  virtual void setDrawLayer(int32_t layer);
  virtual void setIconShown(bool) {}
  virtual int32_t getTextureState() const { return 0; }
  virtual void setText(const char*, bool) {}
  // The list's own control answers true: a page hands it to its list as the list's control.
  virtual bool isListControl() const { return false; }
  virtual const char* getTextKey() const { return nullptr; }
  virtual bool isTextLocalised() const { return false; }
  virtual void setOverrideName(const char*) {}
  virtual const char* getOverrideName() const { return nullptr; }
  // The image from the UI texture loader (folder and file) or from the image downloader
  // (address and its two parameters); the placeholder override shows until it is there.
  virtual void setTextureParams(const char*, const char*, const char*) {}
  virtual void setTexture(const char*, const char*, int32_t, int32_t) {}
  virtual bool hasTexture() const { return false; }
  // The texture once loaded (asking keeps it alive), null before.
  virtual const void* requestTexture() const { return nullptr; }
  // The picture could not be had (its load failed, or nothing can load pictures): waiting for it
  // would wait for ever.
  virtual bool hasTextureFailed() const { return false; }
  virtual const char* getPlaceholderName() const { return nullptr; }
  virtual void setHandle(uint32_t) {}
  virtual const uint32_t* getHandle() const { return nullptr; }
  // A handle naming an object (a sampler state): the override record carries the object
  // itself, pointer-sized, in place of the handle word.
  virtual void setHandleObject(const void*) {}
  virtual const void* getHandleObject() const { return nullptr; }
  virtual void setColour(const KtColourRgba&) {}
  virtual const KtColourRgba* getColour() const { return nullptr; }
  // The matrix classes copy; the pointer classes keep the caller's matrix (null: none).
  virtual void setMatrix(const KtMatrix4&) {}
  virtual void setMatrixSource(const KtMatrix4*) {}
  virtual const KtMatrix4* getMatrix() const { return nullptr; }
  virtual void clearOverrideMatrix() {}
  virtual void setOverrideMatrix(const KtMatrix4&) {}
  virtual void setOverrideMatrixSource(const KtMatrix4*) {}
  virtual const KtMatrix4* getOverrideMatrix() const { return nullptr; }
  virtual const KtMatrix4* getNodeWorldMatrix(int32_t) { return nullptr; }
  virtual const KtMatrix4* getNodeLayoutMatrix(int32_t) { return nullptr; }
  virtual const KtVector4* getNodeScreenPosition(int32_t, bool) { return nullptr; }
  virtual void setPerkById(uint32_t, bool) {}
  virtual void setPerk(const PerkDescription*, bool) {}
  virtual const PerkDescription* getPerk() const { return nullptr; }

  // Placement: the override matrix that moves the control from where its package put it to the
  // target's position (identity without the display's element or a target).
  void getOffsetMatrix(KtMatrix4& out, const KtMatrix4* target) const { getOffsetMatrixForDisplay(out, target, 0); }
  void getOffsetMatrixForDisplay(KtMatrix4& out, const KtMatrix4* target, int32_t display) const;
  // The same from where the parents' override matrices have moved the element (display 0).
  void getOffsetMatrixWithOverrides(KtMatrix4& out, const KtMatrix4* target) const;
  // As above, with the target's axis lengths as the scale.
  void getScaledOffsetMatrixForDisplay(KtMatrix4& out, const KtMatrix4* target, int32_t display) const;
  // The identity with translation (target - world) divided axis by axis by world's axis lengths.
  static KtMatrix4 offsetMatrix(const KtMatrix4& target, const KtMatrix4& world);
  // The element of a display (0 to 3), null without a set or element.
  KtUIElementBase* getDisplayElement(int32_t display) const;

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
