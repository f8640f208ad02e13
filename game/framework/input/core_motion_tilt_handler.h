// Owns the platform's motion manager and copies the device attitude into the tilt handler
// once a frame. Without device motion nothing starts and every read gives a level device.
#pragma once

#include "platform/host/kt_motion_manager.h"

class TiltInputHandler;

class CoreMotionTiltHandler {
public:
  // The one handler, replacing (and deleting) any earlier one.
  static CoreMotionTiltHandler* createCoreMotionHandler(TiltInputHandler* tilt);
  static CoreMotionTiltHandler* instance();
  // Stops and deletes the one handler.
  static void release();

  CoreMotionTiltHandler(const CoreMotionTiltHandler&) = delete;
  CoreMotionTiltHandler& operator=(const CoreMotionTiltHandler&) = delete;

  void update();
  void stop();
  void getCurrentState() {}
  const KtMotionManager& motionManager() const { return m_motionManager; }

private:
  explicit CoreMotionTiltHandler(TiltInputHandler* tilt);
  void init();

  KtMotionManager m_motionManager;
  TiltInputHandler* m_tilt;
};
