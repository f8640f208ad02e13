// The logic side of every front-end page, overlay and HUD page: a UiPage drives one UiScreen of
// a UI package, shows it by adding it to its scene, runs the transition states (idle, on,
// active, off) and binds the screen's named controls into the table its derived page declares.
// A UiScreen ("SNBS") names its page by the djb2 hash of the page name and publishes the page's
// matrix as a draw override while a shared root transition moves the page.
#pragma once

#include "base/core/kt_object_type_info.h"
#include "base/math/kt_matrix4.h"
#include "base/text/kt_hash.h"
#include "ui/kt_ui_scene.h"

#include <cstdint>

class KtIAllocPool;
class KtUIModule;
class KtUIScene;
class UiControl;
class UiControlCamera;
class UiControlTarget;
class UiInput;
class UiList;
class UiPage;

// A page's name as its manager keeps it.
struct UiPageName {
  const char* text = nullptr;
  uint32_t hash = 0;
};

// The name as pages, overlays and their child tables keep it.
inline UiPageName uiPageName(const char* text) { return UiPageName{text, KtHash::djb2(text)}; }

class UiScreen : public KtUIScreen {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("SNBS");
  explicit UiScreen(KtIUIServices* provider) : KtUIScreen(provider) {}
  const char* getClassName() const override { return "UiScreen"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  // The screen's record, then "pageInstanceId" and "pageId" when present.
  [[nodiscard]] KtErrorCode loadProperties(const KtUINodeRecord& record) override;
  // Asks the UI system for the page (per player with an instance) before the base's step.
  KtErrorCode onLoaded() override;
  // Shown exactly while its page is not idle.
  void update(const KtUIFrameRecord& frame) override;
  // While the page's transition tag is set: the tag's hash, with the page matrix written into
  // that override record when there is one.
  bool getOverrideId(uint32_t& id) const override;
  // Unloaded: its page forgets it and the controls it bound from it.
  void shutdown() override;
  UiPage* getPage() const { return m_page; }
  void setPage(UiPage* page) { m_page = page; }
  int32_t getPageInstanceId() const { return m_pageInstanceId; }
  uint32_t getPageId() const { return m_pageId; }

private:
  int32_t m_pageInstanceId = -1;
  uint32_t m_pageId = 0;
  UiPage* m_page = nullptr;
};

class UiPage {
  KT_DECLARE_ROOT_TYPE()

public:
  enum State : int32_t { kIdle = 0, kOn = 1, kActive = 2, kOff = 3 };
  static constexpr const char* kTransitionTag = "Page.Position";

  UiPage(KtUIModule* uiModule, KtIAllocPool* allocator, const UiPageName* name);
  virtual ~UiPage() = default;
  UiPage(const UiPage&) = delete;
  UiPage& operator=(const UiPage&) = delete;

  virtual void init();
  virtual void shutdown() { m_input = nullptr; }
  virtual void loadTweakables() {}
  void setControlsDrawEnabled(bool enabled);
  virtual void onUiInit() {}
  virtual void onUiShutdown() {}
  virtual void reset() { setState(kIdle); }
  virtual void transitionOn(int32_t a, int32_t b);
  virtual void transitionOff(int32_t nextPage, uint8_t parameter);
  virtual void activate(int32_t a, int32_t b);
  virtual void deactivate(int32_t nextPage, uint8_t parameter);
  virtual void preUpdate() {}
  virtual void update(float dt);
  void setState(int32_t state) { m_state = state, m_stateTime = 0.0f; }
  int32_t getState() const { return m_state; }
  // Whether the page's screen draws: from its way on to the end of its way off.
  virtual bool showsScreen() const { return m_state != kIdle; }
  void setScreen(UiScreen* screen) { m_screen = screen; }
  UiScreen* getScreen() const { return m_screen; }
  // The screen is going: the page keeps no pointer to it or to the controls of its child table.
  void forgetScreen(const UiScreen* screen);
  // Binds a control named in the child table to its slot; a page with a list takes the others.
  virtual void registerControl(uint32_t nameHash, UiControl* control);
  virtual UiControl* getControlAt(uint32_t) { return nullptr; }
  // Kept when the hash is that of "camera" ("target"); the control's owner becomes this page.
  void registerCamera(uint32_t nameHash, UiControlCamera* camera);
  void registerTarget(uint32_t nameHash, UiControlTarget* target);
  UiControlCamera* getCamera() const { return m_camera; }
  UiControlTarget* getTarget() const { return m_target; }
  void setSceneSlot(int32_t slot, int32_t instance) { m_sceneSlot = slot, m_sceneInstance = instance; }
  const char* getPageName() const { return m_name != nullptr ? m_name->text : nullptr; }
  const char* getTransitionTag() const { return m_transitionTag; }
  const KtMatrix4* getPageMatrix() const { return &m_pageMatrix; }
  // Pages that own a list answer it.
  virtual UiList* getActiveList() { return nullptr; }
  // Another area asks the page to show its values again (a pop-up that changed them).
  virtual void refreshOnRequest() {}
  void onTransitionOffComplete();

  void setChildTable(uint32_t count, UiControl** controls, const UiPageName* names);
  // 0 none (the derived page moves the state), 1 timed, 2 to 4 the shared root transition's sets.
  void setTransition(int32_t kind, uint8_t centre) { m_transitionKind = kind, m_centreTransition = centre; }
  float getStateTime() const { return m_stateTime; }
  // Pages that time their own states (kind 0) advance the state timer themselves.
  void addStateTime(float dt) { m_stateTime += dt; }
  int32_t getNextPage() const { return m_nextPage; }
  uint8_t getNextPageParam() const { return m_nextPageParam; }
  UiInput* getInput() const { return m_input; }
  KtUIModule* getUiModule() const { return m_uiModule; }
  KtIAllocPool* getAllocator() const { return m_allocator; }

  float onDuration = 0.0f;   // seconds of a timed transition on
  float offDuration = 0.0f;  // seconds of a timed transition off

private:
  // The page's entry of the UI system's scene table, or null.
  KtUIScene* findScene() const;
  // The page matrix from the transition matrix (identity without a screen element or matrix).
  void computePageMatrix(const KtMatrix4* transition);
  void updateRootTransition(float dt);
  void activeStep(float dt);
  void updateTimed(float dt);

  KtUIModule* m_uiModule;
  KtIAllocPool* m_allocator;
  UiScreen* m_screen = nullptr;
  const UiPageName* m_name;
  int32_t m_state = kIdle;
  float m_stateTime = 0.0f;
  uint8_t m_nextPageParam = 0;
  int32_t m_nextPage = -1;
  int32_t m_transitionKind = 1;
  uint8_t m_centreTransition = 0;
  const char* m_transitionTag = nullptr;
  KtMatrix4 m_pageMatrix;
  UiInput* m_input = nullptr;
  uint32_t m_childCount = 0;
  UiControl** m_childControls = nullptr;
  const UiPageName* m_childNames = nullptr;
  UiControlCamera* m_camera = nullptr;
  UiControlTarget* m_target = nullptr;
  int32_t m_sceneSlot = 0;
  int32_t m_sceneInstance = -1;
};
