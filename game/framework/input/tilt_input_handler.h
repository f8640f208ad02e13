// Tilt steering: the device attitude, polled once a frame, through a dead zone, a maximum
// angle set by the lead player's sensitivity and a response curve.
#pragma once

#include "device_input_handler.h"

class DeviceInputContext;
class GameValueDatabase;
struct GameValueEntry;

class alignas(16) TiltInputHandler : public DeviceInputHandler {
public:
  explicit TiltInputHandler(const DeviceInputContext* context) : m_context(context) {}
  ~TiltInputHandler() override;

  // Where activate reads its parameters: "tilt_input" of database, the phone's or the tablet's.
  void setParamsSource(const GameValueDatabase* database, bool phone) {
    m_database = database;
    m_phone = phone;
  }

  // Starts the motion handler unless one runs.
  [[nodiscard]] KtErrorCode initialise() override;
  // loadParams.
  [[nodiscard]] KtErrorCode activate() override;
  [[nodiscard]] KtErrorCode update(float dt) override;
  // Stops and drops the motion handler.
  [[nodiscard]] KtErrorCode shutdown() override;

  void loadParams();
  // In [-1, 1]: 0 inside the dead zone, the curve beyond, negated for a negative pitch and
  // again for a positive roll (the device turned round).
  float getSteering() const;
  void storeAttitude(float roll, float pitch, float yaw);
  float getRoll() const { return m_roll; }
  float getPitch() const { return m_pitch; }
  float getYaw() const { return m_yaw; }

private:
  const DeviceInputContext* m_context;
  const GameValueDatabase* m_database = nullptr;
  bool m_phone = false;
  const GameValueEntry* m_deadZone = nullptr;
  const GameValueEntry* m_maxTiltAngle = nullptr;
  const GameValueEntry* m_maxTiltAngleMinSensitivity = nullptr;
  const GameValueEntry* m_inputCurve = nullptr;
  float m_roll = 0.0f;
  float m_pitch = 0.0f;
  float m_yaw = 0.0f;
};
