// The UI tree's top level: a stage holds scenes; a scene updates its open screens in priority
// order and offers them input front to back, with touch selection through "camera0"; a screen
// opens into its scene on "open" and leaves on "close" after its close delay; a switch shows one
// of its children.
#pragma once

#include "base/containers/kt_vector.h"
#include "ui/kt_ui_control.h"
#include "ui/kt_ui_menu_action_set.h"

#include <cstdint>

class KtUIElementBase;
class KtUIScene;

class KtUIScreen : public KtUINodeBase {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("UISC");
  explicit KtUIScreen(KtIUIServices* provider) : KtUINodeBase(provider, kTypeCode) {}
  const char* getClassName() const override { return "KtUIScreen"; }
  uint32_t getNavKind() const override { return 2; }
  [[nodiscard]] KtErrorCode loadProperties(const KtUINodeRecord& record) override;
  void handleSignal(const KtUIConnection& connection, KtUINodeBase* sender, KtUINodeBase* source,
                    uint32_t cause) override;
  // Counts the close delay down; at its end the screen hides and the scene drops it.
  void update(const KtUIFrameRecord& frame) override;
  // A closing screen takes no input.
  bool handleInput(const KtUIFrameRecord& frame) override;

  uint32_t getPriority() const { return m_priority; }
  bool isClosed() const { return m_closed; }
  float getCloseTimer() const { return m_closeTimer; }

private:
  char m_sceneName[16] = {};
  float m_closeTimer = 0;
  float m_delayForClose = 1.0f;
  uint32_t m_priority = 10;
  bool m_hideOnClose = true;
  bool m_closed = false;
};

class KtUIScene : public KtUINodeBase {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("UISE");
  // Listens for screens leaving the UI system, to drop them from its list.
  explicit KtUIScene(KtIUIServices* provider);
  ~KtUIScene() override;
  const char* getClassName() const override { return "KtUIScene"; }
  uint32_t getNavKind() const override { return 2; }
  [[nodiscard]] KtErrorCode loadProperties(const KtUINodeRecord& record) override;
  void update(const KtUIFrameRecord& frame) override { (void)process(frame, 0); }

  // The scene's frame: its screens' update, then (unless the console is open or suppress is
  // set) touch selection and input front to back; whether a screen took the input.
  bool process(const KtUIFrameRecord& frame, uint32_t suppress);
  // Inserts after the screens of lower or equal priority; 0 also when already listed.
  [[nodiscard]] KtErrorCode addScreen(KtUIScreen* screen);
  // 2 when the screen is not listed.
  [[nodiscard]] KtErrorCode removeScreen(KtUIScreen* screen);
  bool hasScreens() const { return !m_screens.isEmpty(); }
  uint32_t getScreenCount() const { return m_screens.count(); }
  KtUIScreen* getScreen(uint32_t index) const { return m_screens[index]; }
  KtUIMenuActionSet& getActions() { return m_actions; }
  // The node a tap on hit focuses: the first element up the parents whose node can focus, else
  // the topmost element's node; null when no element on the way has a node.
  static KtUINodeBase* focusTargetOf(KtUIElementBase* hit);

private:
  void onScreenReleased(KtUINodeBase* screen);
  void selectByTouch(KtUIScreen& screen);

  KtUIMenuActionSet m_actions;
  KtVector<KtUIScreen*> m_screens;
  float m_positionX = 0;
  float m_positionY = 0;
  bool m_cursorHeld = false;
  bool m_listening = false;
};

class KtUIStage : public KtUINodeBase {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("UIST");
  explicit KtUIStage(KtIUIServices* provider) : KtUINodeBase(provider, kTypeCode) {}
  const char* getClassName() const override { return "KtUIStage"; }
  uint32_t getNavKind() const override { return 2; }
  // The stage's update: its scenes with open screens, with navigation on.
  void update(const KtUIFrameRecord& frame) override { processScenes(frame.frameTime, 0); }
  virtual void processScenes(float frameTime, uint32_t suppress);
};

class KtUISwitch : public KtUIControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("UISW");
  explicit KtUISwitch(KtIUIServices* provider) : KtUIControl(provider, kTypeCode) {}
  const char* getClassName() const override { return "KtUISwitch"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  [[nodiscard]] KtErrorCode loadProperties(const KtUINodeRecord& record) override;
  // Shows the child named by "initialSwitch" and hides the others.
  KtErrorCode onLoaded() override;
  void handleSignal(const KtUIConnection& connection, KtUINodeBase* sender, KtUINodeBase* source,
                    uint32_t cause) override;
  void switchTo(uint32_t nameId);
  uint32_t getCurrent() const { return m_current; }

private:
  uint32_t m_current = 0;
};
