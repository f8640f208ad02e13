// The developers' free cameras: one per split-screen viewport, flown with a pad or driven from the
// console, following a kart in several ways; a pad flying a camera hands its kart to the AI. The
// console also changes the split-screen layout and drops karts at a camera.
#pragma once

#include "world/kt_property_store.h"
#include "base/debug/kt_input_actions.h"
#include "base/math/kt_matrix4.h"
#include "framework/game_subsystem.h"

#include <cstdint>

class KtInputActionSource;
class KtIAllocPool;

// What the debug cameras touch of the game, so tests can stand in for it.
class DebugCameraWorld {
public:
  virtual ~DebugCameraWorld() = default;
  virtual int32_t kartCount() const = 0;
  // False when there is no such kart.
  virtual bool kartTransform(int32_t kart, KtMatrix4& out) const = 0;
  virtual void placeKart(int32_t kart, const KtMatrix4& transform) = 0;
  virtual void setDriverActive(int32_t kart, bool active) = 0;
  virtual uint32_t viewportCount() const = 0;
  virtual void setLayout(uint32_t layout) = 0;
  // The viewport's current camera (identity when there is none).
  virtual KtMatrix4 viewportTransform(uint32_t viewport) const = 0;
  virtual void applyToViewport(uint32_t viewport, const KtMatrix4& transform, float fieldOfViewRadians) = 0;
};

// One debug camera's flight: rates, the view about a kart and the transform. In the property
// store its transform and rates can be read and set ("debugCamera", "debugCamera1" ...).
struct DebugFreeCamera : KtPropertyObject {
  KtErrorCode publishProperties(KtPropertyStore& store, KtPropertyPath path, uint32_t requestedHash) override;

  static constexpr float kPoleAngle = 3.7699f, kPoleDistance = 6.0f;
  static constexpr float kOverheadAngle = 4.681f, kOverheadDistance = 50.0f;
  uint32_t index = 0;
  float moveRates[3] = {10.0f, 10.0f, 20.0f};  // strafe, vertical, forward (units per second)
  float turnRates[3] = {1.0f, 1.0f, 1.0f};     // yaw, pitch, roll (radians per second)
  float angle = kPoleAngle;
  float distance = kPoleDistance;
  float move[3] = {};  // strafe, vertical, forward
  float turn[3] = {};  // yaw, pitch, roll
  float minHeight = -1000.0f, maxHeight = 1000.0f;
  KtMatrix4 transform;
  KtMatrix4 relative;  // to the flying kart, while locked to it
};

class DebugCameraSystem : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  enum Mode : int32_t { kOff, kFlying, kPole, kPoleStatic, kInCar, kOverhead, kModeCount };
  static constexpr uint32_t kCameras = 4;
  static constexpr uint32_t kTrackedSlots = 4;
  static constexpr float kHoldToReset = 1.0f;
  static const char* const kModeNames[kModeCount];

  struct Camera {
    int32_t mode = kOff;
    uint8_t locked = 0;
    uint8_t lockedToKart = 0;
    int32_t pad = 0;  // -1: none
    double holdTime = 0.0;
    float fieldOfView = 45.0f;  // degrees
    int32_t flyingKart = 0, targetKart = 0, inCarKart = 0;
    uint8_t respawnStored = 0;
    KtMatrix4 storedKart;
    KtMatrix4 inCarOffset;
    DebugFreeCamera free;
  };

  DebugCameraSystem();
  ~DebugCameraSystem() override;
  static GameSubsystem* make(KtIAllocPool* heap);
  // The process's debug cameras, null when none exist.
  static DebugCameraSystem* get();

  // The pool "CAMERA" of "UPDATE" and the input system (14 without either), the console commands.
  [[nodiscard]] KtErrorCode initialise() override;
  // initialise over a given input source and world (14 when either is null).
  // properties, when given, takes the four cameras as "debugCamera", "debugCamera1" to "debugCamera3".
  [[nodiscard]] KtErrorCode initialiseWith(KtInputActionSource* input, DebugCameraWorld* world,
                                           KtPropertyStore* properties = nullptr);
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  // Mode + 1, from the last back to 0; a new mode starts at the viewport's camera; the AI lets go of kart i.
  void nextMode(uint32_t camera);
  // Back to the start of its mode: 1 the flying camera, 2-5 the view of kart i, 0 no transform.
  void resetCamera(uint32_t camera);
  // Runs a console command line ("dbcam", "split4", "dbcamsetfov 0 60", ...); the handler's result,
  // 88 (after the usual line) for a wrong argument count, 2 for an unknown command.
  int32_t runCommand(const char* line);

  Camera cameras[kCameras];
  uint8_t textReadout = 1;
  bool debugControls = false;
  const void* tracked[kTrackedSlots] = {};  // the weapons the cameras may follow

private:
  void stepControls(uint32_t i, float dt);
  void stepKartIds(uint32_t i);
  void stepRespawn(uint32_t i);
  void updateCamera(uint32_t i, float dt);
  void readInputs(uint32_t i);
  void fly(Camera& camera, float dt);
  void viewAboutKart(Camera& camera, int32_t kart, bool follow);
  // The action on the camera's pad (all clear without one).
  KtInputActionReading reading(uint32_t i, const char* action);
  void setPad(int32_t pad, int32_t camera);
  void toggleLock(int32_t camera, bool toKart);
  void allCamerasOff();
  void describe(uint32_t i) const;

  // Each camera under its name in the store (none without one); unregistered at shutdown.
  void registerProperties(KtPropertyStore* store);

  KtInputActionSource* m_input = nullptr;
  KtPropertyStore* m_properties = nullptr;
  DebugCameraWorld* m_world = nullptr;
  DebugCameraWorld* m_ownWorld = nullptr;  // the game's, made at initialise
  KtIAllocPool* m_pool = nullptr;
};
