// The touch buttons: set choice, placement and the press, slide and release rules of each.
#include "touch_buttons.h"

#include "base/core/kt_string.h"
#include "device_input_context.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "platform/ios/kt_touch_event_buffer.h"

namespace {

// Places the on-screen buttons and turns finger events into pressed states. loadParams fetches one
// region set per layout, update picks the set that fits the display and control scheme, and
// handleTouch then tests fingers against the region just placed. The base update first saves the
// pressed state, so a release shows as previously pressed and no longer pressed. Weapon and boost
// need a new touch to be grabbed, while the steering buttons also accept a finger that slides in.
constexpr const char* kButtonType = "simple_button_params";

void loadSet(TouchRegionParams& set, const TouchControlParams& params, const char* prefix, const char* name) {
  char instance[128];
  (void)KtString::format(instance, sizeof(instance), "%s%s", prefix, name);
  set.load(params.database, kButtonType, instance);
}

const char* devicePrefix(const TouchControlParams& params) { return params.phone ? "iPhone_" : "iPad_"; }

bool isTiltOrPad(const DeviceInputContext* context) {
  // Without a context the answer is no, as in secondDisplay, so the layout falls back to the
  // normal set.
  if (context == nullptr) return false;
  return context->getControlScheme() == DeviceInputContext::kTilt || context->isLeadPlayerUsingGamePad();
}

bool secondDisplay(const DeviceInputContext* context) { return context != nullptr && context->isSecondDisplayConnected(); }

} // namespace

void TouchButtonSets::load(const TouchControlParams& params, const char* name) {
  const char* prefix = devicePrefix(params);
  char nto[96];
  // Names are put together as prefix, layout and name: on a phone "weapon_button_params" gives
  // "iPhone_weapon_button_params" here and "iPhone_nto_tilt_weapon_button_params" for the next
  // set.
  loadSet(sets[kNormal], params, prefix, name);
  (void)KtString::format(nto, sizeof(nto), "nto_tilt_%s", name);
  loadSet(sets[kSecondDisplayTilt], params, prefix, nto);
  (void)KtString::format(nto, sizeof(nto), "nto_digi_%s", name);
  loadSet(sets[kSecondDisplayDigital], params, prefix, nto);
  // Both TV sets on every device: the HUD places the second display's images with them.
  (void)KtString::format(nto, sizeof(nto), "nto_tv_%s", name);
  loadSet(sets[kTabletTv], params, "iPad_", nto);
  loadSet(sets[kPhoneTv], params, "iPhone_", nto);
}

const TouchRegionParams& TouchButtonSets::choose(const DeviceInputContext* context) const {
  // The two TV sets are never chosen here; they are reached through the buttons' getSets.
  if (!secondDisplay(context)) return sets[kNormal];
  return isTiltOrPad(context) ? sets[kSecondDisplayTilt] : sets[kSecondDisplayDigital];
}

void TouchWeaponButton::loadParams() {
  m_sets.load(*m_params, "weapon_button_params");
  TouchControl::loadParams();
}

void TouchWeaponButton::update() {
  const TouchRegionParams& set = m_sets.choose(m_params->context);
  setPosition(set.posX(), set.posY());
  setHalfSize(set.width() * 0.5f, set.height() * 0.5f);
  // A flick is set by the touch that ends it and lasts until this line in the next update, so it
  // must be read before then.
  m_flickForward = m_flickBackward = 0;
  TouchControl::update();
}

void TouchWeaponButton::handleTouch(const KtTouchEvent& event) {
  if (m_params->context != nullptr && !m_params->context->isPowerupControlShown()) return;
  const bool inside = hitTest(event.x, event.y);
  if (event.phase == KtTouchEvent::kBegan) {
    // A second finger can't take a held button, so the start point always belongs to the owner.
    if (!inside || m_owner != -1) return;
    m_pressed = 1;
    m_owner = event.identity;
    m_startX = event.x;
    m_startY = event.y;
  } else if (event.phase == KtTouchEvent::kMoved || event.phase == KtTouchEvent::kStationary) {
    // The finger keeps the button when it slides out.
    if (event.identity == m_owner && inside) m_pressed = 1;
  } else if (event.phase == KtTouchEvent::kEnded && event.identity == m_owner) {
    // Has to come before the start point is cleared below, since the flick is measured from it.
    if (m_pressed != 0) flickTest(event.y);
    m_pressed = 0;
    m_startX = m_startY = 0.0f;
    m_owner = -1;
  }
}

void TouchWeaponButton::flickTest(float y) {
  const float d = y - m_startY;
  const float f = m_params->flickDistance != nullptr ? GameValueFloat::read(m_params->flickDistance->value, 0.0f) : 0.0f;
  // y grows downwards, so a positive distance is a flick back. With a flick distance of 0.05, a
  // touch from 0.80 to 0.70 gives -0.10 and flicks forward, while one ending at 0.78 is a plain
  // press. Without a distance entry the limit is 0 and any vertical movement counts.
  if (d > f) m_flickBackward = 1;
  else if (d < -f) m_flickForward = 1;
}

void TouchBoostButton::loadParams() {
  m_sets.load(*m_params, "boost_button_params");
  TouchControl::loadParams();
}

void TouchBoostButton::update() {
  const DeviceInputContext* context = m_params->context;
  const TouchRegionParams& set = m_sets.choose(context);
  setHalfSize(set.width() * 0.5f, set.height() * 0.5f);
  float x = set.posX();
  float y = set.posY();
  const int32_t scheme = context != nullptr ? context->getControlScheme() : -1;
  if (!secondDisplay(context) && (scheme == DeviceInputContext::kTilt || scheme == DeviceInputContext::kGamePad ||
                                  scheme == DeviceInputContext::kExtendedGamePad)) {
    // No steering buttons on this side: the button stands mirrored at the weapon's height.
    x = 1.0f - x;
    // Relies on the weapon button having been updated earlier in the frame; otherwise this is its
    // height from the frame before. Flipping affects x alone, so y can be taken over as it is.
    y = m_weapon->getPosition().y;
  }
  // setPosition mirrors once more when the layout is flipped: a set's x of 0.75 becomes 0.25 above
  // and 0.75 again here.
  setPosition(x, y);
  TouchControl::update();
}

void TouchBoostButton::handleTouch(const KtTouchEvent& event) {
  if (m_params->context != nullptr && !m_params->context->isBoostControlShown()) return;
  const bool inside = hitTest(event.x, event.y);
  if (event.phase == KtTouchEvent::kBegan) {
    if (!inside || m_owner != -1) return;
    m_pressed = 1;
    m_owner = event.identity;
  } else if (event.phase == KtTouchEvent::kMoved || event.phase == KtTouchEvent::kStationary) {
    if (event.identity != m_owner) return;
    if (inside) return;
    m_pressed = 0;  // sliding out releases the boost
    // Giving up the owner makes the release final: the same finger sliding back in is ignored,
    // because only a new touch grabs the button.
    m_owner = -1;
  } else if (event.phase == KtTouchEvent::kEnded && event.identity == m_owner) {
    m_pressed = 0;
    m_owner = -1;
  }
}

void TouchSteeringButton::loadParams() {
  const char* prefix = devicePrefix(*m_params);
  const char* side = m_side == kLeft ? "left" : "right";
  char name[64];
  (void)KtString::format(name, sizeof(name), "digital_steering_%s_params", side);
  // For the left button on a tablet this loads "iPad_digital_steering_left_params".
  loadSet(m_normal, *m_params, prefix, name);
  (void)KtString::format(name, sizeof(name), "nto_digital_steering_%s_params", side);
  loadSet(m_secondDisplay, *m_params, prefix, name);
  TouchControl::loadParams();
}

const TouchRegionParams& TouchSteeringButton::chooseSet(const TouchSteeringButton& button) const {
  // Takes the button as an argument so that update can read the partner's place from the same
  // layout as its own.
  return secondDisplay(m_params->context) ? button.m_secondDisplay : button.m_normal;
}

void TouchSteeringButton::update() {
  const TouchRegionParams& own = chooseSet(*this);
  // The size stays the button's own even when the place is the partner's.
  setHalfSize(own.width() * 0.5f, own.height() * 0.5f);
  // Flipped, each takes the other's place before the mirror, so left stays on the left.
  const TouchRegionParams& place = m_flipped != 0 && m_partner != nullptr ? chooseSet(*m_partner) : own;
  // With left at 0.1 and right at 0.3, a flipped left button takes 0.3 and is mirrored to 0.7,
  // while the right one takes 0.1 and lands at 0.9.
  setPosition(place.posX(), place.posY());
  TouchControl::update();
}

void TouchSteeringButton::handleTouch(const KtTouchEvent& event) {
  if (event.phase == KtTouchEvent::kEnded) {
    // After a takeover the earlier finger no longer owns the button, so its lifting doesn't
    // release it.
    if (event.identity != m_owner) return;
    m_pressed = 0;
    m_owner = -1;
    return;
  }
  if (event.phase != KtTouchEvent::kBegan && event.phase != KtTouchEvent::kMoved &&
      event.phase != KtTouchEvent::kStationary)
    return;
  if (hitTest(event.x, event.y)) {
    // Any finger on the button takes it over.
    m_pressed = 1;
    // Moves count as well as new touches, so a thumb can slide from one steering button to the
    // other without lifting: the one it leaves is released below, the one it enters is pressed
    // here.
    m_owner = event.identity;
  } else if (event.identity == m_owner) {
    m_pressed = 0;
    m_owner = -1;
  }
}
