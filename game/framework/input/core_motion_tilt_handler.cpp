// The motion handler: device motion at 60 Hz, polled without a handler.
#include "core_motion_tilt_handler.h"

#include "tilt_input_handler.h"

namespace {
// Keeps a single handler that starts motion updates on creation and, on each update, copies the
// latest attitude into the tilt handler. The pointer has no locking, so creation, use and release
// must not overlap across threads.
CoreMotionTiltHandler* g_handler = nullptr;
} // namespace

CoreMotionTiltHandler* CoreMotionTiltHandler::createCoreMotionHandler(TiltInputHandler* tilt) {
  // Pointers taken earlier from instance() dangle after this.
  release();
  g_handler = new CoreMotionTiltHandler(tilt);
  g_handler->init();
  return g_handler;
}

CoreMotionTiltHandler* CoreMotionTiltHandler::instance() { return g_handler; }

void CoreMotionTiltHandler::release() {
  if (g_handler == nullptr) return;
  g_handler->stop();
  delete g_handler;
  // Cleared so that a second release returns at once.
  g_handler = nullptr;
}

CoreMotionTiltHandler::CoreMotionTiltHandler(TiltInputHandler* tilt) : m_tilt(tilt) {}

void CoreMotionTiltHandler::init() {
  if (!m_motionManager.isDeviceMotionAvailable()) return;
  m_motionManager.setDeviceMotionUpdateInterval(1.0 / 60.0);
  m_motionManager.startDeviceMotionUpdates();
}

void CoreMotionTiltHandler::update() {
  KtAttitude attitude;
  if (!m_motionManager.deviceMotion(attitude)) {
    // Writes zeros so the previous frame's tilt does not linger when no attitude is available.
    m_tilt->storeAttitude(0.0f, 0.0f, 0.0f);
    return;
  }
  m_tilt->storeAttitude(static_cast<float>(attitude.roll), static_cast<float>(attitude.pitch),
                        static_cast<float>(attitude.yaw));
}

void CoreMotionTiltHandler::stop() { m_motionManager.stopDeviceMotionUpdates(); }
