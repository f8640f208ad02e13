// The touch-control base: region parameters, hit test, mirroring and the frame callback.
#include "touch_control.h"

#include "framework/game_render_module.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"

#include <cmath>

// Supplies what the touch controls share: a region read from the game values, a hit test, and the
// pressed and owner state. Region entries are fetched once by load and read through on each call,
// in the order load stores them. The draw callback is registered by loadParams and holds the
// control's address until it is removed.
void TouchRegionParams::load(const GameValueDatabase* database, const char* type, const char* instance) {
  GameValueCollection params = GameValueCollection(database, "touch_input", type).findInstanceByName(instance);
  entries[0] = params.getField("region_width");
  entries[1] = params.getField("region_height");
  entries[2] = params.getField("region_posX");
  entries[3] = params.getField("region_posY");
}

float TouchRegionParams::width() const { return GameValueFloat::readEntry(entries[0]); }
float TouchRegionParams::height() const { return GameValueFloat::readEntry(entries[1]); }
float TouchRegionParams::posX() const { return GameValueFloat::readEntry(entries[2]); }
float TouchRegionParams::posY() const { return GameValueFloat::readEntry(entries[3]); }

// The render module's callback points at this object and must not outlive it.
TouchControl::~TouchControl() { unregisterDraw(); }

void TouchControl::loadParams() { registerDraw(); }

// Must run before the frame's touches: a finger lifted in this frame then leaves previous at 1 and
// pressed at 0 until the next update.
void TouchControl::update() { m_previousPressed = m_pressed; }

void TouchControl::handleTouch(const KtTouchEvent&) {}

void TouchControl::reset() {
  m_pressed = 0;
  m_previousPressed = 0;
  // With no owner, the next finger can grab the control.
  m_owner = -1;
}

bool TouchControl::hitTest(float x, float y) const {
  // Measured from the centre: position 0.5 and half size 0.25 cover 0.25 to 0.75.
  return std::fabs(x - m_position.x) <= m_halfSize.x && std::fabs(y - m_position.y) <= m_halfSize.y;
}

void TouchControl::setPosition(float x, float y) {
  // The flag is applied when the position is set, so a change through setFlipped shows at the next
  // update that sets it.
  m_position.x = m_flipped != 0 ? 1.0f - x : x;
  m_position.y = y;
}

void TouchControl::setHalfSize(float halfWidth, float halfHeight) {
  m_halfSize.x = halfWidth;
  m_halfSize.y = halfHeight;
}

void TouchControl::onFrame(float) { (void)draw(); }

void TouchControl::registerDraw() {
  GameRenderModule* render = GameRenderModule::getInstance();
  // Loading the parameters again doesn't add a second callback; without a render module the flag
  // stays false and a later loadParams tries again.
  if (render == nullptr || m_drawRegistered) return;
  m_drawRegistered = render->addFrameCallback(GameRenderModule::FrameCallback::fromMember(this, &TouchControl::onFrame)) == 1;
}

void TouchControl::unregisterDraw() {
  if (!m_drawRegistered) return;
  m_drawRegistered = false;
  // The module may already be gone at shutdown. The callback is rebuilt from the same object and
  // method as at registration to name the one to remove.
  if (GameRenderModule* render = GameRenderModule::getInstance())
    (void)render->removeFrameCallback(GameRenderModule::FrameCallback::fromMember(this, &TouchControl::onFrame));
}
