// The HUD bases: notification dispatch, the owning HUD page and the pill's flashes.
#include "hud/osd_page.h"

#include "base/core/kt_log.h"
#include "base/text/kt_hash.h"
#include "hud/op_hud.h"
#include "hud/op_hud_main.h"

// Links controls to their HUD page and carries race-flow notifications to the virtual hooks of
// controls and pages. A page binds its named elements through osdBindElement, which calls
// setOwnerPage; the HUD page kept there is null when the owner is some other kind of page. A pill
// binds its own children by name hash and shows them by style. The class-name lookup at the end
// turns a component code into its registered name.
void OsdControl::setOwnerPage(UiPage* page) {
  UiControl::setOwnerPage(page);
  m_osdPage = dynamic_cast<OsdPage*>(page);
}

namespace {
// The hook of a notification, on a control or a page alike.
template <class T>
void osdDispatch(T& target, OsdNotification notification) {
  // A template because the hooks are declared separately in OsdControl and OsdPage, with no shared
  // base. A value outside the enum calls nothing.
  switch (notification) {
    case OsdNotification::kInitialise: return target.onRaceFlowInitialise();
    case OsdNotification::kUninitialise: return target.onRaceFlowUninitialise();
    case OsdNotification::kEnter: return target.onRaceFlowEnter();
    case OsdNotification::kBegin: return target.onRaceFlowBegin();
    case OsdNotification::kStart: return target.onRaceFlowStart();
    case OsdNotification::kRestart: return target.onRaceFlowRestart();
    case OsdNotification::kFinished: return target.onRaceFlowFinished();
    case OsdNotification::kQuit: return target.onRaceFlowQuit();
    case OsdNotification::kPause: return target.onRacePause();
    case OsdNotification::kUnpause: return target.onRaceUnpause();
  }
}
} // namespace

void OsdControl::notify(OsdNotification notification) { osdDispatch(*this, notification); }

void OsdPage::notify(OsdNotification notification) { osdDispatch(*this, notification); }

namespace {
// The order fixes the slots: setPillStyle lists its flags in the same order, and
// setPillAnimationFrame relies on the animation being slot 1.
const uint32_t kPillChildHashes[OsdControlPill::kChildren] = {KtHash::djb2("flash"), KtHash::djb2("animation"),
                                                              KtHash::djb2("flash_red"), KtHash::djb2("flash_green"),
                                                              KtHash::djb2("flash_yellow")};
}  // namespace

void OsdControlPill::registerChild(uint32_t nameHash, UiControl* child) {
  for (int32_t i = 0; i < kChildren; ++i) {
    if (kPillChildHashes[i] != nameHash) continue;
    m_children[i] = child;
    // Passes on the page the pill has at this moment, so the pill needs its own owner page before
    // its children are bound.
    if (child != nullptr) child->setOwnerPage(getOwnerPage());
    return;
  }
}

void OsdControlPill::setPillStyle(int32_t style) {
  const bool flashing = style != kNone;
  const bool shown[kChildren] = {flashing, flashing, style == kRed, style == kGreen, style == kYellow};
  for (int32_t i = 0; i < kChildren; ++i)
    if (m_children[i] != nullptr) m_children[i]->setShown(shown[i] ? 1 : 0);
}

void OsdControlPill::setPillAnimationFrame(float frame) {
  if (m_children[1] != nullptr) m_children[1]->setAnimationFrame(frame);
}

bool osdBindElement(OsdPage* page, uint32_t nameHash, UiControl* control, const UiPageName* names, OsdControl** slots,
                    uint32_t count) {
  // names and slots run in parallel and must both hold count entries. False means either an
  // unknown name or a refused control; only the refusal, which a null control also meets, is
  // logged.
  for (uint32_t i = 0; i < count; ++i) {
    if (names[i].hash != nameHash) continue;
    OsdControl* element = dynamic_cast<OsdControl*>(control);
    if (element == nullptr) {
      KtLog::outputArgs("GAME", "%s: element %s is not a HUD control\n", page->getPageName(), names[i].text);
      return false;
    }
    element->setOwnerPage(page);
    slots[i] = element;
    return true;
  }
  return false;
}

namespace {
uint32_t osdCodeOf(const char* text) {
  // Packs the first character into the lowest byte, so "OPLS" becomes 0x534C504F. The uint8_t
  // casts stop a negative char from spreading its sign over the upper bytes. The text needs at
  // least four characters.
  return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
         uint32_t(uint8_t(text[3])) << 24;
}
}  // namespace

const char* osdControlClassName(uint32_t typeCode) {
  // The general table is searched first, so it wins if a code is in both.
  for (const OsdControlType& type : kOsdHudControlTypeTable)
    if (osdCodeOf(type.code) == typeCode) return type.className;
  for (const OsdControlType& type : OP_HudMain::kStartLightTypes)
    if (osdCodeOf(type.code) == typeCode) return type.className;
  return "OsdControl";
}
