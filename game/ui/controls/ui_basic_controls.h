// The smallest data-bound controls: each keeps one or two values that page code sets (a frame, a
// colour, a handle, matrices, a text key, an image, a perk, filled segments) and the UiControl
// base hands them to the engine UI as an animation pose, a package override or a text.
#pragma once

#include "ui/controls/ui_control_matrix.h"

#include <cstdint>

// Declares the class name and code a control answers.
#define UI_CONTROL_IDENTITY(Class, Code)                                                         \
  static constexpr uint32_t kTypeCode = ktUITypeCode(Code);                                     \
  const char* getClassName() const override { return #Class; }                                  \
  uint32_t getTypeCode() const override { return kTypeCode; }

class UiControlAnim : public UiControl {
public:
  UI_CONTROL_IDENTITY(UiControlAnim, "CANB")
  explicit UiControlAnim(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControl(provider, typeCode) {}
  void setAnimationFrame(float frame) override { m_frame = frame; }
  float getAnimationFrame() const override { return m_frame; }

private:
  float m_frame = 0.0f;
};

// Reads the page's frame at every update: -1 (no pose) while none is bound.
class UiControlAnimPointer : public UiControl {
public:
  UI_CONTROL_IDENTITY(UiControlAnimPointer, "CANP")
  explicit UiControlAnimPointer(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControl(provider, typeCode) {}
  void setAnimationFrameSource(const float* source) override { m_source = source; }
  float getAnimationFrame() const override { return m_source != nullptr ? *m_source : -1.0f; }

private:
  const float* m_source = nullptr;
};

class UiControlAnimMatrix : public UiControlMatrix {
public:
  UI_CONTROL_IDENTITY(UiControlAnimMatrix, "CANM")
  explicit UiControlAnimMatrix(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControlMatrix(provider, typeCode) {}
  void setAnimationFrame(float frame) override { m_frame = frame; }
  float getAnimationFrame() const override { return m_frame; }

private:
  float m_frame = 0.0f;
};

class UiControlColour : public UiControl {
public:
  UI_CONTROL_IDENTITY(UiControlColour, "CCLB")
  explicit UiControlColour(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControl(provider, typeCode) {}
  void setOverrideName(const char* name) override { m_overrideName = name; }
  const char* getOverrideName() const override { return m_overrideName; }
  void setColour(const KtColourRgba& colour) override { m_colour = colour; }
  const KtColourRgba* getColour() const override { return &m_colour; }

private:
  const char* m_overrideName = nullptr;
  KtColourRgba m_colour;
};

// The page keeps both matrices alive; a null second source drops the second transform.
class UiControlColourMatrix : public UiControl {
public:
  UI_CONTROL_IDENTITY(UiControlColourMatrix, "CCLM")
  explicit UiControlColourMatrix(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControl(provider, typeCode) {}
  void setOverrideName(const char* name) override { m_overrideName = name; }
  const char* getOverrideName() const override { return m_overrideName; }
  void setColour(const KtColourRgba& colour) override { m_colour = colour; }
  const KtColourRgba* getColour() const override { return &m_colour; }
  void setMatrixSource(const KtMatrix4* matrix) override { m_matrix = matrix; }
  const KtMatrix4* getMatrix() const override { return m_matrix; }
  void setOverrideMatrixSource(const KtMatrix4* matrix) override { m_second = matrix; }
  const KtMatrix4* getOverrideMatrix() const override { return m_second; }

private:
  const char* m_overrideName = nullptr;
  KtColourRgba m_colour;
  const KtMatrix4* m_matrix = nullptr;
  const KtMatrix4* m_second = nullptr;
};

class UiControlHandle : public UiControl {
public:
  UI_CONTROL_IDENTITY(UiControlHandle, "CHDB")
  explicit UiControlHandle(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControl(provider, typeCode) {}
  void setOverrideName(const char* name) override { m_overrideName = name; }
  const char* getOverrideName() const override { return m_overrideName; }
  void setHandle(uint32_t handle) override { m_handle = handle; }
  const uint32_t* getHandle() const override { return &m_handle; }
  void setHandleObject(const void* object) override { m_object = object; }
  const void* getHandleObject() const override { return m_object; }

private:
  const char* m_overrideName = nullptr;
  uint32_t m_handle = 0;
  const void* m_object = nullptr;
};

class UiControlHandleAnim : public UiControlHandle {
public:
  UI_CONTROL_IDENTITY(UiControlHandleAnim, "CHDA")
  explicit UiControlHandleAnim(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControlHandle(provider, typeCode) {}
  void setAnimationFrame(float frame) override { m_frame = frame; }
  float getAnimationFrame() const override { return m_frame; }

private:
  float m_frame = 0.0f;
};

class UiControlMatrixPointer : public UiControl {
public:
  UI_CONTROL_IDENTITY(UiControlMatrixPointer, "CMTP")
  explicit UiControlMatrixPointer(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControl(provider, typeCode) {}
  void setOverrideName(const char* name) override { m_overrideName = name; }
  const char* getOverrideName() const override { return m_overrideName; }
  void setMatrixSource(const KtMatrix4* matrix) override { m_matrix = matrix; }
  const KtMatrix4* getMatrix() const override { return m_matrix; }
  void setOverrideMatrixSource(const KtMatrix4* matrix) override { m_second = matrix; }
  const KtMatrix4* getOverrideMatrix() const override { return m_second; }

private:
  const char* m_overrideName = nullptr;
  const KtMatrix4* m_matrix = nullptr;
  const KtMatrix4* m_second = nullptr;
};

// A text key (not copied), localised unless told otherwise.
class UiControlString : public UiControl {
public:
  UI_CONTROL_IDENTITY(UiControlString, "CSTB")
  explicit UiControlString(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControl(provider, typeCode) {}
  void setText(const char* key, bool localise) override { m_key = key, m_localise = localise; }
  const char* getTextKey() const override { return m_key; }
  bool isTextLocalised() const override { return m_localise; }

private:
  const char* m_key = nullptr;
  bool m_localise = true;
};

class UiControlStringAnim : public UiControlString {
public:
  UI_CONTROL_IDENTITY(UiControlStringAnim, "CSTA")
  explicit UiControlStringAnim(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControlString(provider, typeCode) {}
  void setAnimationFrame(float frame) override { m_frame = frame; }
  float getAnimationFrame() const override { return m_frame; }

private:
  float m_frame = 0.0f;
};

class UiControlStringMatrix : public UiControlMatrix {
public:
  UI_CONTROL_IDENTITY(UiControlStringMatrix, "CSTM")
  explicit UiControlStringMatrix(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControlMatrix(provider, typeCode) {}
  void setText(const char* key, bool localise) override { m_key = key, m_localise = localise; }
  const char* getTextKey() const override { return m_key; }
  bool isTextLocalised() const override { return m_localise; }

private:
  const char* m_key = nullptr;
  bool m_localise = true;
};

// A picture by folder and file (the UI texture loader) or by address (the image downloader),
// with an optional spinner child shown while it loads and a lock child.
class UiControlTexture : public UiControlHandle {
public:
  UI_CONTROL_IDENTITY(UiControlTexture, "CTXB")
  explicit UiControlTexture(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControlHandle(provider, typeCode) {}
  void update(const KtUIFrameRecord& frame) override;
  // "spinner" and "lock".
  void registerChild(uint32_t id, UiControl* child) override;
  void setTextureParams(const char* placeholder, const char* folder, const char* file) override;
  void setTexture(const char* placeholder, const char* address, int32_t parameter1, int32_t parameter2) override;
  bool hasTexture() const override { return (m_folder != nullptr && m_file != nullptr) || m_address != nullptr; }
  const void* requestTexture() const override;
  bool hasTextureFailed() const override;
  const char* getPlaceholderName() const override { return m_placeholder; }
  void setIconShown(bool locked) override;
  int32_t getTextureState() const override { return m_locked ? 1 : 0; }
  // Own element at layer, spinner and lock one above.
  void setDrawLayer(int32_t layer) override;
  // The lock child's alpha, and its override name and matrix when both are given (else its
  // override name is cleared).
  virtual void setLockAppearance(float alpha, const char* overrideName, const KtMatrix4* matrix);
  UiControl* getSpinner() const { return m_spinner; }
  UiControl* getLock() const { return m_lock; }

private:
  UiControl* m_spinner = nullptr;
  UiControl* m_lock = nullptr;
  const char* m_placeholder = nullptr;
  const char* m_folder = nullptr;
  const char* m_file = nullptr;
  const char* m_address = nullptr;
  int32_t m_parameter1 = 0;
  int32_t m_parameter2 = 0;
  bool m_locked = false;
};

class UiControlTextureAnim : public UiControlTexture {
public:
  UI_CONTROL_IDENTITY(UiControlTextureAnim, "CTXA")
  explicit UiControlTextureAnim(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControlTexture(provider, typeCode) {}
  void setAnimationFrame(float frame) override { m_frame = frame; }
  float getAnimationFrame() const override { return m_frame; }
  void setColour(const KtColourRgba& colour) override { m_colour = colour; }
  const KtColourRgba* getColour() const override { return &m_colour; }

private:
  float m_frame = 0.0f;
  KtColourRgba m_colour{255, 255, 255, 255};
};

// A perk slot: rarity background, icon image, title, optional lock. The background, icon and
// title come from the package; a package that lacks one leaves the control hidden.
class UiControlPerk : public UiControl {
public:
  UI_CONTROL_IDENTITY(UiControlPerk, "CPKB")
  explicit UiControlPerk(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControl(provider, typeCode) {}
  // "background", "icon", "lock", "title".
  void registerChild(uint32_t id, UiControl* child) override;
  // An id the perk database lacks shows the empty slot.
  void setPerkById(uint32_t id, bool showEmptyTitle) override;
  void setPerk(const PerkDescription* perk, bool showEmptyTitle) override;
  const PerkDescription* getPerk() const override { return m_perk; }
  // Background at layer, icon one above, title and lock two above (8-bit sums).
  void setDrawLayer(int32_t layer) override;
  void setIconShown(bool shown) override;
  int32_t getTextureState() const override;
  UiControl* getChild(int32_t slot) const { return slot >= 0 && slot < kChildren ? m_children[slot] : nullptr; }
  enum Child : int32_t { kBackground, kIcon, kLock, kTitle, kChildren };

private:
  UiControl* m_children[kChildren] = {};
  const PerkDescription* m_perk = nullptr;
  bool m_reported = false;  // the missing children were logged once
};

// A count of filled segments: four, six or eight marks, or a ramp for any other count.
class UiControlSegments : public UiControl {
public:
  UI_CONTROL_IDENTITY(UiControlSegments, "CSGB")
  static constexpr int32_t kChildren = 24;
  explicit UiControlSegments(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControl(provider, typeCode) {}
  // The child names, in slot order ("background" ... "ramp_anim").
  static const char* const kChildNames[kChildren];
  void registerChild(uint32_t id, UiControl* child) override;
  // Background at layer, every other child one above.
  void setDrawLayer(int32_t layer) override;
  // Needs all 24 children: a package that lacks one logs it once and the control stays hidden.
  virtual void setSegments(uint32_t count, uint32_t filled, bool backgroundShown, bool markLast);
  virtual bool isBackgroundShown() const { return m_backgroundShown; }
  virtual uint32_t getSegmentCount() const { return m_count; }
  virtual uint32_t getFilledCount() const { return m_filled; }
  UiControl* getChild(int32_t slot) const { return slot >= 0 && slot < kChildren ? m_children[slot] : nullptr; }

private:
  bool m_backgroundShown = true;
  uint32_t m_count = 8;
  uint32_t m_filled = 8;
  UiControl* m_children[kChildren] = {};
  bool m_reported = false;
};

#undef UI_CONTROL_IDENTITY
