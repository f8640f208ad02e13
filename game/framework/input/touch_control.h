// The base of the five on-screen touch controls: a touch region in view units (0..1 across and
// down), pressed now and at the end of the last frame, the finger that holds it, and a flag
// that mirrors the layout left to right.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class DeviceInputContext;
class GameValueDatabase;
struct GameValueEntry;
struct KtTouchEvent;

struct TouchVector {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;
};

// Where the controls read their parameters and the state they consult each frame.
struct TouchControlParams {
  const GameValueDatabase* database = nullptr;
  bool phone = false;  // "iPhone_" sets, else "iPad_"
  const DeviceInputContext* context = nullptr;
  const GameValueEntry* flickDistance = nullptr;  // the weapon button's, in view heights
};

// "region_width", "region_height", "region_posX", "region_posY" of one instance of a
// "touch_input" collection type; an entry without a value reads 0.
struct TouchRegionParams {
  void load(const GameValueDatabase* database, const char* type, const char* instance);
  float width() const;
  float height() const;
  float posX() const;
  float posY() const;

  const GameValueEntry* entries[4] = {};
};

class alignas(16) TouchControl {
public:
  // params belongs to the touch handler and outlives the control.
  explicit TouchControl(const TouchControlParams* params) : m_params(params) {}
  virtual ~TouchControl();
  TouchControl(const TouchControl&) = delete;
  TouchControl& operator=(const TouchControl&) = delete;

  virtual void initialise() {}
  // Fetches the control's parameter sets, then registers draw as a frame callback.
  virtual void loadParams();
  // Every frame while the controls are live, before the frame's touches: previous = pressed.
  virtual void update();
  virtual void handleTouch(const KtTouchEvent& event);
  // Released, previous released, no owner.
  virtual void reset();
  // The HUD draws the controls; this draws nothing.
  virtual int32_t draw() { return 0; }

  // Boundaries inside.
  bool hitTest(float x, float y) const;
  // position = (1 - x when flipped, else x; y).
  void setPosition(float x, float y);
  void setHalfSize(float halfWidth, float halfHeight);

  const TouchVector& getPosition() const { return m_position; }
  const TouchVector& getHalfSize() const { return m_halfSize; }
  bool isPressed() const { return m_pressed != 0; }
  bool wasPressed() const { return m_previousPressed != 0; }
  intptr_t getOwner() const { return m_owner; }
  bool isFlipped() const { return m_flipped != 0; }
  void setFlipped(bool flipped) { m_flipped = flipped ? 1 : 0; }
  // Drops the frame callback (before the control goes).
  void unregisterDraw();

protected:
  void registerDraw();
  void onFrame(float dt);

  const TouchControlParams* m_params;
  TouchVector m_position;
  TouchVector m_halfSize;
  uint8_t m_pressed = 0;
  uint8_t m_previousPressed = 0;
  intptr_t m_owner = -1;
  uint8_t m_flipped = 0;
  bool m_drawRegistered = false;
};
