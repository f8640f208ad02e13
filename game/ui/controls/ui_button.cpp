// The button logic and the button control; the list's marker and scroll-bar controls.
#include "ui/controls/ui_button.h"

#include "base/text/kt_hash.h"
#include "framework/game_services.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/framework/ui_list.h"
#include "ui/framework/ui_page.h"
#include "ui/kt_ui_element_base.h"
#include "ui/kt_ui_node_record.h"
#include "ui/framework/ui_page.h"
#include "ui/system/ui_automation.h"
#include "ui/system/ui_input.h"
#include "ui/system/ui_system.h"

KT_DEFINE_TYPE(UiButton, "UiButton", &KtOtiNullClass);

namespace {
// Every phase a button hears, in the order the input is asked for them.
constexpr int32_t kButtonPhases[] = {UiInput::kPressing, UiInput::kHeld, UiInput::kTap, UiInput::kDoubleTap,
                                     UiInput::kHeldReleased, UiInput::kPanning, UiInput::kPanReleased};

bool armsPress(int32_t phase) { return phase == UiInput::kPressing || phase == UiInput::kTap || phase == UiInput::kDoubleTap; }

bool isRelease(int32_t phase) {
  return phase == UiInput::kTap || phase == UiInput::kDoubleTap || phase == UiInput::kHeldReleased || phase == UiInput::kPanReleased;
}

const UiInput* systemInput() {
  UiSystem* system = UiSystem::instance();
  return system != nullptr ? &system->getInput() : nullptr;
}
} // namespace

UiButton::UiButton(UiPage* ownerPage, uint8_t id, const char* textKey, bool localise)
    : m_ownerPage(ownerPage), m_id(id), m_textKey(textKey), m_localise(localise) {}

UiButton::~UiButton() { setControl(nullptr); }

int32_t UiButton::touchOver(const UiInput& input, bool& movedOff) const {
  const UiControl* hit = getHitControl() != nullptr ? getHitControl() : m_control;
  UiTouch touch;
  if (hit == nullptr || !input.findTouchOfPhases(kButtonPhases, 7, touch, true)) return 0;
  // the point where the touch began decides: sliding onto a button never presses it
  if (!hit->hitTest(touch.startPosition.x, touch.startPosition.y)) return 0;
  movedOff = touch.phase == UiInput::kPanning &&
             !hit->hitTest(touch.startPosition.x + touch.movement.x, touch.startPosition.y + touch.movement.y);
  return touch.phase;
}

void UiButton::select(bool selected) {
  if (m_control != nullptr) m_control->setSelected(selected);
}

int32_t UiButton::update() {
  const UiInput* input = systemInput();
  if (input != nullptr) return update(*input);
  if (m_shown && m_control != nullptr && m_enabled) select(false);
  return -1;
}

int32_t UiButton::update(const UiInput& input) {
  if (!m_shown || m_control == nullptr) return -1;
  int32_t result = -1;
  bool movedOff = false;
  const int32_t phase = touchOver(input, movedOff);
  if (phase == 0) {
    if (m_enabled) select(false);
  } else {
    if (movedOff) {
      m_pressed = false;
      if (m_enabled) select(false);
    } else if (armsPress(phase)) {
      m_pressed = true;
    }
    // pressed stays set after a release: the next touch down arms it again
    if (m_pressed) {
      if (m_enabled) select(true);
      if (isRelease(phase) && m_enabled) {
        select(false);
        result = onPressed();
      } else if (isRelease(phase)) {
        if (UiAudioCues* cues = UiAudioCues::get()) cues->playDenied();
      }
    }
  }
  const char* page = m_ownerPage != nullptr ? m_ownerPage->getPageName() : nullptr;
  return UiAutomation::isPressed(page, m_id) ? m_id : result;
}

int32_t UiButton::updateHeld() {
  const UiInput* input = systemInput();
  if (input != nullptr) return updateHeld(*input);
  if (m_shown && m_control != nullptr && m_enabled) m_pressed = false, select(false);
  return -1;
}

int32_t UiButton::updateHeld(const UiInput& input) {
  if (!m_shown || m_control == nullptr) return -1;
  bool movedOff = false;
  const int32_t phase = touchOver(input, movedOff);
  if (phase == 0) {
    if (m_enabled) m_pressed = false, select(false);
    return -1;
  }
  const bool wasPressed = m_pressed;
  if (phase == UiInput::kPanning) {
    if (movedOff) {
      m_pressed = false;
      if (m_enabled) select(false);
    }
    if (!m_pressed) return -1;
  } else if (armsPress(phase)) {
    m_pressed = true;
  } else if (!m_pressed) {
    return -1;
  }
  int32_t result = -1;
  if (m_enabled) {
    select(true);
    result = onPressed();
  } else if (!wasPressed) {
    // once per press, not every frame of the hold
    if (UiAudioCues* cues = UiAudioCues::get()) cues->playDenied();
  }
  if (isRelease(phase)) m_pressed = false, select(false);
  return result;
}

void UiButton::setControl(UiControlButton* control) {
  // a control that another button took since keeps that binding
  if (m_control != nullptr && m_control->getButton() == this) m_control->setButton(nullptr);
  if (control != nullptr) control->setButton(this);
  m_control = control;
}

void UiButton::setShown(bool shown) {
  m_shown = shown;
  if (m_control != nullptr) m_control->setShown(shown ? 1 : 0);
}

void UiButton::setDrawLayer(uint8_t layer) {
  m_drawLayer = layer;
  if (m_control != nullptr) m_control->setDrawLayer(layer);
}

void UiButton::setText(const char* key, bool localise) {
  m_textKey = key, m_localise = localise;
  if (m_control != nullptr) m_control->setText(key, localise);
}

void UiButton::setAlpha(float alpha) {
  if (m_control != nullptr) m_control->setAlpha(alpha);
}

UiControlButton::~UiControlButton() {
  // the button forgets a control that goes back to its pool
  if (m_button != nullptr && m_button->getControl() == this) m_button->setControl(nullptr);
  // a row freed with its package before the page's list is reset
  if (m_list != nullptr) m_list->forgetControl(this);
}

KtErrorCode UiControlButton::loadProperties(const KtUINodeRecord& record) {
  const KtErrorCode result = UiControlMatrix::loadProperties(record);
  uint32_t id = 0;
  if (record.readU32("buttonId", id) == 0) m_buttonId = static_cast<int32_t>(id);
  (void)record.readU32("listId", m_listId);
  return result;
}

void UiControlButton::setButton(UiButton* button) {
  m_button = button;
  if (button == nullptr) return;
  setShown(button->getShown() ? 1 : 0);
  if (button->getDrawLayer() != UiButton::kKeepLayer) setDrawLayer(button->getDrawLayer());
  setText(button->getTextKey(), button->isTextLocalised());
}

UiControlButtonNode::~UiControlButtonNode() {
  if (m_list != nullptr) m_list->forgetControl(this);
}

KtErrorCode UiControlButtonNode::loadProperties(const KtUINodeRecord& record) {
  static const uint32_t kKinds[] = {KtHash::djb2("on"), KtHash::djb2("top"), KtHash::djb2("bottom"),
                                    KtHash::djb2("scroller_top"), KtHash::djb2("scroller_bottom")};
  const KtErrorCode result = UiControlNode::loadProperties(record);
  uint32_t kind = 0;
  if (record.readU32("nodeTypeId", kind) == 0)
    for (int32_t i = 0; i < 5; ++i)
      if (kKinds[i] == kind) m_kind = i;
  uint32_t id = 0;
  if (record.readU32("nodeId", id) == 0) m_nodeId = static_cast<int32_t>(id);
  (void)record.readU32("listId", m_listId);
  // a flag: written as a bool by the packages, read from any integer as well
  (void)record.readBool("updateForce", m_updateForce);
  return result;
}

void UiControlButtonNode::setCachedMatrix(const KtMatrix4& world) {
  m_world = world;
  // where the UI camera draws the marker, so a drag along the list meets the drawn markers
  m_position = KtVector4{};
  KtUIElementBase::layoutToScreen(world.col[3].x, world.col[3].y, m_position.x, m_position.y);
  m_measured = true;
}

bool UiControlButtonNode::measure() {
  const KtUIElementBase* element = getDisplayElement(0);
  if (element == nullptr) return false;
  KtMatrix4 world;
  element->getWorldMatrix(world, 0);
  setCachedMatrix(world);
  return true;
}

void UiControlButtonNode::update(const KtUIFrameRecord& frame) {
  UiControlNode::update(frame);
  if (m_list == nullptr) return;
  if (!m_list->isLaidOut()) {
    m_measured = false;
    return;
  }
  if (!m_measured || m_updateForce) (void)measure();
}

bool UiControlButtonNode::getScreenPosition(KtVector4& out) {
  if (!m_measured && !measure()) return false;
  out = m_position;
  return true;
}

bool UiControlButtonNode::getCachedMatrix(KtMatrix4& out) const {
  if (m_measured) out = m_world;
  return m_measured;
}
