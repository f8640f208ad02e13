// The bases of the HUD: OsdPage under both HUD pages, OsdControl under every HUD control, and
// OsdControlPill, a control with coloured flashes. They add to the UI page and control the
// per-frame hooks and the race-flow and pause notifications the HUD manager hands down, and the
// viewport layout and entrant the page shows.
#pragma once

#include "ui/framework/ui_control.h"
#include "ui/framework/ui_page.h"

#include <cstdint>

class Entrant;
class OsdPageManager;
class OsdPage;
class OsdViewportLayout;
struct OsdRaceState;

// The race-flow and pause notifications, in the order a page and its controls declare them.
enum class OsdNotification : int32_t {
  kInitialise,
  kUninitialise,
  kEnter,
  kBegin,
  kStart,
  kRestart,
  kFinished,
  kQuit,
  kPause,
  kUnpause,
};

class OsdControl : public UiControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("OCBS");
  explicit OsdControl(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControl(provider, typeCode) {}
  const char* getClassName() const override { return "OsdControl"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  // Keeps the page both as the control's owner page and, when it is a HUD page, as its HUD page.
  void setOwnerPage(UiPage* page) override;
  OsdPage* getOsdPage() const { return m_osdPage; }

  virtual void onPageReset() {}
  // Looks the class's "osd." game values up once.
  virtual void loadTweakables() {}
  virtual void onPagePreUpdate() {}
  // Every frame after the page's own update: where a control polls the race and animates.
  virtual void onPageUpdate(float) {}
  virtual void onRaceFlowInitialise() {}
  virtual void onRaceFlowUninitialise() {}
  virtual void onRaceFlowEnter() {}
  virtual void onRaceFlowBegin() {}
  virtual void onRaceFlowStart() {}
  virtual void onRaceFlowRestart() {}
  virtual void onRaceFlowFinished() {}
  virtual void onRaceFlowQuit() {}
  virtual void onRacePause() {}
  virtual void onRaceUnpause() {}
  // The notification's hook of the ten above.
  void notify(OsdNotification notification);
  // The visibility-cycle state of a control that keeps one (0 hidden for those that do not):
  // what neighbouring controls read of it.
  virtual int32_t getCycleState() const { return 0; }

private:
  OsdPage* m_osdPage = nullptr;
};

// The four-state visibility cycle every HUD control steps once a frame: hidden, appearing, shown,
// disappearing. Enter is tested only while hidden, leave only while shown, so a control stays
// up one more frame after its leave condition first holds.
struct OsdVisibilityCycle {
  enum State : int32_t { kHidden = 0, kAppearing = 1, kShown = 2, kDisappearing = 3 };
  // The new state; the control is shown while it is not hidden.
  int32_t step(bool enter, bool leave) {
    switch (state) {
      case kHidden: state = enter ? kAppearing : kHidden; break;
      case kAppearing: state = kShown; break;
      case kShown: state = leave ? kDisappearing : kShown; break;
      default: state = kHidden; break;
    }
    return state;
  }
  bool visible() const { return state != kHidden; }
  int32_t state = kHidden;
};

// A HUD control class by its registered name and component code.
struct OsdControlType {
  const char* className;
  const char* code;
};
// The registered name of a HUD control class by its code ("OsdControl" for an unknown code).
const char* osdControlClassName(uint32_t typeCode);

// A HUD control class whose own behaviour has not been built yet: a plain OsdControl under its
// code, so its elements still load, bind and take the page's calls.
template <uint32_t Code>
class OsdControlPlain : public OsdControl {
public:
  static constexpr uint32_t kTypeCode = Code;
  explicit OsdControlPlain(KtIUIServices* provider) : OsdControl(provider, kTypeCode) {}
  const char* getClassName() const override { return osdControlClassName(kTypeCode); }
  uint32_t getTypeCode() const override { return kTypeCode; }
};

// The class op_hud registers under a code: the plain control until a control's own header
// names its class here.
template <uint32_t Code>
struct OsdControlClassOf {
  using type = OsdControlPlain<Code>;
};
// Names Class as the one op_hud registers under its code.
#define OSD_CONTROL_CLASS(Class) \
  template <>                    \
  struct OsdControlClassOf<Class::kTypeCode> { using type = Class; }

class OsdControlPill : public OsdControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("OPLS");
  enum Style : int32_t { kNone = 0, kRed = 1, kGreen = 2, kYellow = 3 };
  explicit OsdControlPill(KtIUIServices* provider) : OsdControl(provider, kTypeCode) {}
  const char* getClassName() const override { return "OsdControlPill"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  // Binds "flash", "animation", "flash_red", "flash_green" or "flash_yellow"; other names are ignored.
  void registerChild(uint32_t nameHash, UiControl* child) override;
  // Shows the children of the style (0 none; 1 red, 2 green, 3 yellow with the flash and
  // animation; any other value the flash and animation only).
  void setPillStyle(int32_t style);
  void setPillAnimationFrame(float frame);
  UiControl* getChild(int32_t slot) const { return slot >= 0 && slot < kChildren ? m_children[slot] : nullptr; }
  static constexpr int32_t kChildren = 5;

private:
  UiControl* m_children[kChildren] = {};
};

class OsdPage : public UiPage {
public:
  OsdPage(OsdPageManager* manager, KtUIModule* uiModule, KtIAllocPool* allocator, const UiPageName* name)
      : UiPage(uiModule, allocator, name), m_manager(manager) {}
  virtual void onRaceFlowInitialise() {}
  virtual void onRaceFlowUninitialise() {}
  virtual void onRaceFlowEnter() {}
  virtual void onRaceFlowBegin() {}
  virtual void onRaceFlowStart() {}
  virtual void onRaceFlowRestart() {}
  virtual void onRaceFlowFinished() {}
  virtual void onRaceFlowQuit() {}
  virtual void onRacePause() {}
  virtual void onRaceUnpause() {}
  // The notification's hook of the ten above.
  void notify(OsdNotification notification);
  void setViewportLayout(OsdViewportLayout* layout) { m_layout = layout; }
  OsdViewportLayout* getViewportLayout() const { return m_layout; }
  void setTargetEntrant(Entrant* entrant) { m_target = entrant; }
  Entrant* getTargetEntrant() const { return m_target; }
  // The race as the manager gathered it this frame (null: none yet).
  void setRaceState(OsdRaceState* state) { m_raceState = state; }
  OsdRaceState* getRaceState() const { return m_raceState; }
  OsdPageManager* getManager() const { return m_manager; }

private:
  OsdPageManager* m_manager;
  OsdViewportLayout* m_layout = nullptr;
  Entrant* m_target = nullptr;
  OsdRaceState* m_raceState = nullptr;
};

// Binds control to the slot of the name whose hash is nameHash, with page as its owner: true when
// bound. A control that is not a HUD control is refused with a log line; an unknown name is ignored.
bool osdBindElement(OsdPage* page, uint32_t nameHash, UiControl* control, const UiPageName* names, OsdControl** slots,
                    uint32_t count);
