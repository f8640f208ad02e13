// Nodes that act on their elements rather than on input: the centre node switches its centre
// element's re-centring, the group tells its layout kind, the fade fades its element set and
// draw override in and out, the sound node takes a sound event request and the animation node
// runs animation sequences on its element.
#pragma once

#include "ui/kt_ui_anim_sequence.h"
#include "ui/kt_ui_control.h"

class KtUIAnimSequenceList;

// Ignores every pin unless its element 0 is a centre element.
class KtUICentre : public KtUINodeBase {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("UICN");
  explicit KtUICentre(KtIUIServices* provider) : KtUINodeBase(provider, kTypeCode) {}
  const char* getClassName() const override { return "UICentre"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  // The base's (its failure answered), then "enabled" as the continuous re-centring.
  [[nodiscard]] KtErrorCode loadProperties(const KtUINodeRecord& record) override;
  // Hands the element its enabled byte.
  void update(const KtUIFrameRecord& frame) override;
  // "trigger", "enable" and "disable"; no common pins, no relay.
  void handleSignal(const KtUIConnection& connection, KtUINodeBase* sender, KtUINodeBase* source,
                    uint32_t cause) override;
  bool isCentringEnabled() const { return m_enabled != 0; }

private:
  uint8_t m_enabled = 0;
};

class KtUIGroup : public KtUIControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("UIGP");
  explicit KtUIGroup(KtIUIServices* provider) : KtUIControl(provider, kTypeCode) {}
  const char* getClassName() const override { return "UIListGroup"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  // "layout": "any" 0, "single_line" 1, anything else 2.
  [[nodiscard]] KtErrorCode loadProperties(const KtUINodeRecord& record) override;
  uint32_t getNavKind() const override { return m_layout; }

private:
  uint8_t m_layout = 2;
};

// Fades its element set's alpha and its draw override's alpha over fadeTime seconds. Fully up
// after loading; "fadeDown" and "fadeUp" reverse a fade in progress from where it stands. With
// the UI's fading switch off, or no fade time, a pin takes the fade to its end at once.
class KtUIFade : public KtUIControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("UIFD");
  explicit KtUIFade(KtIUIServices* provider);
  const char* getClassName() const override { return "UIFade"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  bool canFocus() const override { return false; }
  // The control's, then "override" and "fadeTime"; elapsed starts at fadeTime.
  [[nodiscard]] KtErrorCode loadProperties(const KtUINodeRecord& record) override;
  // Advances a fade while the UI's fading switch is on; "fadedUp" or "fadedDown" at its end.
  void update(const KtUIFrameRecord& frame) override;
  // The common pins, then "fadeUp" and "fadeDown".
  void handleSignal(const KtUIConnection& connection, KtUINodeBase* sender, KtUINodeBase* source,
                    uint32_t cause) override;
  float getElapsed() const { return m_elapsed; }
  float getFadeTime() const { return m_fadeTime; }
  bool isFadingUp() const { return m_fadedUp != 0; }
  using KtUIControl::getOverrideId;
  uint32_t getOverrideId() const { return m_overrideId; }

private:
  // elapsed / fadeTime, or its complement while fading down; fadeTime above 0.
  float visibleFraction() const;
  void apply(float visible);
  // elapsed = fadeTime, "fadedUp" or "fadedDown", and the end's alpha.
  void finish();

  uint32_t m_overrideId = 5381;  // djb2 of ""
  float m_elapsed = 0.0f;
  float m_fadeTime = 0.0f;
  uint8_t m_fadedUp = 1;
};

// Reads the sound event a "triggerSoundEvent" names; what plays it is not the node's business.
class KtUISoundNode : public KtUINodeBase {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("UISN");
  explicit KtUISoundNode(KtIUIServices* provider) : KtUINodeBase(provider, kTypeCode) {}
  const char* getClassName() const override { return "UISoundNode"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  bool canFocus() const override { return false; }
  void handleSignal(const KtUIConnection& connection, KtUINodeBase* sender, KtUINodeBase* source,
                    uint32_t cause) override;
  uint32_t getLastSoundEvent() const { return m_lastSoundEvent; }

private:
  uint32_t m_lastSoundEvent = 0;
};

// Runs the sequences of the loaded animation whose animId is its "xAnimAsset" on its element 0,
// one command at a time, each update.
class KtUIXAnimNode : public KtUINodeBase, public KtIUIAnimHost {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("UIXA");
  explicit KtUIXAnimNode(KtIUIServices* provider);
  const char* getClassName() const override { return "UIXAnimNode"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  // The base's (its failure answered), then "xAnimAsset"; 0.
  [[nodiscard]] KtErrorCode loadProperties(const KtUINodeRecord& record) override;
  void update(const KtUIFrameRecord& frame) override;
  // "startSequence" only: the connection's "sequenceId" replaces any running sequence.
  void handleSignal(const KtUIConnection& connection, KtUINodeBase* sender, KtUINodeBase* source,
                    uint32_t cause) override;
  // Stops the sequence.
  void refreshText() override;

  // KtIUIAnimHost
  KtUIAnimationPlayer* getAnimation() override;
  KtUIAnimationManager* getAnimationManager() override;
  void emitSignal(uint32_t hash) override { emit(hash); }

  uint32_t getXAnimAsset() const { return m_xAnimAsset; }

private:
  const KtUIAnimSequenceList* findAnimation() const;

  uint32_t m_xAnimAsset = 0;
  // The running animation; found again each update, so an unloaded one stops the sequence.
  const KtUIAnimSequenceList* m_animation = nullptr;
};
