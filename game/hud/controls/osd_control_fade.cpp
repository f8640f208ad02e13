// The screen fade's requests and blend, and the second-screen background.
#include "hud/controls/osd_control_fade.h"

#include "framework/message_subscriptions.h"
#include "framework/osd_screen_fade_data.h"
#include "hud/controls/osd_race_view.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_control_children.h"

#include <algorithm>

// Blends a coloured layer over the viewed racer's HUD on request, and fills the device screen
// while a second display is in use. A fade request arrives as a message, is checked for size and
// entrant, and is copied into the fade's fields; the page update then moves the opacity through
// fade, optional hold and optional return. The background takes no requests: it reads the display
// and race state afresh on each update.
OsdControlFadeBase::OsdControlFadeBase(KtIUIServices* provider) : OsdControl(provider, kTypeCode) {
  m_fadeDelegate.callback = MessageDelegate::Callback::fromMember(this, &OsdControlFadeBase::onScreenFadeMessage);
}

// Drops a running fade; the layer itself disappears on the next update, which finds an opacity of
// 0.
void OsdControlFadeBase::onPageReset() {
  m_timeLeft = m_opacity = m_duration = m_from = m_to = 0.0f;
  m_return = m_holding = false;
  m_holdTime = 0.0f;
  m_colour = 0xFF000000u;
}

void OsdControlFadeBase::onRaceFlowInitialise() {
  const MessageSubscription fade{"SCREENFADE", &m_fadeDelegate};
  subscribeMessages(&fade, 1, true, getClassName());
}

// Must name the same message and delegate as onRaceFlowInitialise, with the flag false, to undo
// that subscription.
void OsdControlFadeBase::onRaceFlowUninitialise() {
  const MessageSubscription fade{"SCREENFADE", &m_fadeDelegate};
  subscribeMessages(&fade, 1, false, getClassName());
}

void OsdControlFadeBase::onScreenFadeMessage(MessageRecord* record) {
  // senders of older, shorter records are refused rather than read past their end
  if (record == nullptr || record->size < sizeof(OsdScreenFadeData)) return;
  onScreenFade(*reinterpret_cast<const OsdScreenFadeData*>(record));
}

void OsdControlFadeBase::onScreenFade(const OsdScreenFadeData& request) {
  const OsdPage* page = getOsdPage();
  if (page == nullptr || request.entrant == nullptr || request.entrant != page->getTargetEntrant()) return;
  // only exactly -1 continues; other negative starts are the sender's business
  m_from = request.startOpacity == OsdScreenFadeData::kFromCurrent ? m_opacity : request.startOpacity;
  m_to = request.targetOpacity;
  m_duration = m_timeLeft = request.duration;
  // Set after m_from has been worked out, because a continuing request starts from the old
  // opacity: one that arrives at 0.6 goes on from 0.6 without a jump.
  m_opacity = m_from;
  m_colour = request.colour;
  m_return = request.fadeBack != 0;
  m_holdTime = request.holdTime;
  m_holding = false;
}

void OsdControlFadeBase::onPageUpdate(float dt) {
  if (m_timeLeft > 0.0f) {
    m_timeLeft = std::max(0.0f, m_timeLeft - dt);
    // While holding, m_timeLeft counts the hold and not the fade, so the ratio is bypassed: a hold
    // of 2 with a duration of 0.5 would give 1 - 4 = -3.
    const float h = m_holding ? 1.0f : 1.0f - m_timeLeft / m_duration;
    m_opacity = m_from * (1.0f - h) + m_to * h;
  } else if (m_return) {
    // The hold time is used up here, so the next time the timer runs out the return starts.
    if (m_holdTime != 0.0f) {
      m_timeLeft = m_holdTime;
      m_holdTime = 0.0f;
      m_holding = true;
    } else {
      m_return = false;
      // The old start must become the target before m_from is overwritten, or both ends would
      // equal the current opacity and nothing would fade back.
      m_to = m_from;
      m_from = m_opacity;
      m_timeLeft = m_duration;
      m_holding = false;
    }
  }
  setShown(m_opacity > 0.0f ? 1 : 0);
  setAlpha(m_opacity);
  setOverrideName("ScreenFade.Colour");
  // The lowest byte is the first component and the highest the last, so 0xFF000000 unpacks to 0,
  // 0, 0, 255.
  const KtColourRgba colour{static_cast<uint8_t>(m_colour), static_cast<uint8_t>(m_colour >> 8),
                            static_cast<uint8_t>(m_colour >> 16), static_cast<uint8_t>(m_colour >> 24)};
  setColour(colour);
}

namespace {
const char* const kOsdBackgroundChildren[OsdControlBackgroundBase::kChildren] = {"texture", "logo"};
}  // namespace

void OsdControlBackgroundBase::registerChild(uint32_t nameHash, UiControl* child) {
  const int32_t slot = ui_children::slotOf(kOsdBackgroundChildren, kChildren, nameHash);
  if (slot >= 0) ui_children::bind(*this, m_children[slot], child);
}

void OsdControlBackgroundBase::setShown(uint8_t shown) {
  OsdControl::setShown(shown);
  for (UiControl* child : m_children) ui_children::show(child, shown != 0);
}

void OsdControlBackgroundBase::onPageUpdate(float) {
  if (!osd_race::secondDisplay()) {
    setShown(0);
    return;
  }
  setShown(1);
  if (UiControl* texture = m_children[kTexture]) {
    texture->setOverrideName(UiCommon::getDefaultDummyName());
    texture->setTextureParams(UiCommon::getSilhouetteName(0), UiCommon::getImageFolder(0), "native_tv_background.tga");
  }
  const int32_t state = osd_race::flowState();
  // Has to follow setShown(1), which shows both children; the logo then stays only in these three
  // race states.
  ui_children::show(m_children[kLogo], state == osd_race::kLoaded || state == osd_race::kStarting ||
                                           state == osd_race::kRunning);
}
