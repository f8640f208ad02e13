// The view controller: display link, first-frame engine initialisation and the frame tick.
#include "platform/ios/vyr_view_controller.h"

#include "base/core/kt_log.h"
#include "platform/host/kt_device.h"
#include "platform/host/kt_frame_clock.h"
#include "platform/host/kt_gl_context.h"
#include "platform/host/kt_host_services.h"
#include "platform/ios/kt_input_device_touch_responder.h"
#include "platform/ios/splash_screen_view.h"
#include "platform/ios/vyr_view.h"

#include <GLES2/gl2.h>
#include <atomic>
#include <thread>

namespace {
// Drives the application's frames from a display link that only the device controller owns. Each
// firing reaches drawFrame through a static thunk; the first one initialises the engine, and later
// ones tick it. The engine flags are shared by all controllers, so a new controller does not
// initialise it again until resetEngineInitialised is called.
std::atomic<VyrViewController*> g_mainScreenController{nullptr};
std::atomic<MyKeyboardView::TextEntry> g_keyboardEntry{nullptr};
bool g_engineInitialised = false;
// Nonzero after a failed start: frames are no longer ticked, and the application loop reads it to
// end.
KtErrorCode g_initialiseResult = 0;
} // namespace

void MyKeyboardView::setTextEntry(TextEntry entry) { g_keyboardEntry = entry; }

void MyKeyboardView::insertText(const char* utf8) {
  if (TextEntry entry = g_keyboardEntry.load()) entry(utf8);
}

// Deletion travels through the same entry as typed text, as a one-character backspace string the
// receiver has to recognise.
void MyKeyboardView::deleteBackward() { insertText("\b"); }

float VyrViewController::contentScaleForDevice(int32_t deviceId) {
  switch (deviceId) {
    case 4: case 5: case 6: case 7: case 12: case 22: return 2.0f;
    case 16: case 17: case 18: case 19: case 24: return 1.5f;
    case 3: return 1.25f;
    default: return 1.0f;
  }
}

VyrViewController::VyrViewController(KtHostServices& services, const KtApplicationEntries& entries,
                                     KtGlContext& context, Frame frame, bool deviceController, KtHostScreen* screen,
                                     bool mainScreen, bool extDisplayExists)
    : m_services(services), m_entries(entries), m_context(context), m_screen(screen),
      m_deviceController(deviceController), m_extDisplayExists(extDisplayExists) {
  if (mainScreen) g_mainScreenController = this;
  // The view has no back buffer yet; the owner must call layoutSubviews before anything can be
  // drawn.
  m_view = new VyrView(context.host(), frame.width, frame.height);
  if (deviceController) m_view->setContentScaleFactor(contentScaleForDevice(KtDevice::getInfo()->id));
  if (mainScreen) m_splashScreen = new SplashScreenView;
  if (deviceController) {
    // The touch view takes the landscape frame: the longer side across, as the game is held.
    const float longer = static_cast<float>(frame.width > frame.height ? frame.width : frame.height);
    const float shorter = static_cast<float>(frame.width > frame.height ? frame.height : frame.width);
    // A 320 x 480 frame and a 480 x 320 one both give a touch area 480 across and 320 down.
    m_touchResponder = new KtInputDeviceTouchResponder({0.0f, 0.0f, longer, shorter});
    m_touchResponder->setTouchTracker(&m_touchTracker);
  }
  printCPUDetails();
  printMemoryDetails();
  printGLDetails();
  if (deviceController) m_keyboard = new MyKeyboardView;
}

VyrViewController::~VyrViewController() {
  // The link calls back with a raw pointer to this controller, so it is stopped first.
  // stopAnimation is not used here, so no closing ticks are sent.
  if (m_displayLink) m_displayLink->invalidate();
  delete m_displayLink;
  VyrViewController* self = this;
  g_mainScreenController.compare_exchange_strong(self, nullptr);
  delete m_view;
  delete m_splashScreen;
  delete m_keyboard;
  delete m_touchResponder;
}

VyrViewController* VyrViewController::mainScreenController() { return g_mainScreenController; }
bool VyrViewController::engineInitialised() { return g_engineInitialised; }
void VyrViewController::resetEngineInitialised() {
  g_engineInitialised = false;
  g_initialiseResult = 0;
}
KtErrorCode VyrViewController::initialiseResult() { return g_initialiseResult; }

void VyrViewController::viewWillAppear() { startAnimation(); }
void VyrViewController::viewWillDisappear() { stopAnimation(); }

void VyrViewController::setAnimationFrameInterval(int interval) {
  // Intervals below 1 are ignored and the stored one stays.
  if (interval < 1) return;
  m_animationFrameInterval = interval;
  if (m_animating) {
    // A running link takes the new interval by being rebuilt, which also sends the application the
    // two closing ticks.
    stopAnimation();
    startAnimation();
  }
}

void VyrViewController::startAnimation() {
  // Repeated calls are harmless, so appearing and returning to the foreground can both start it.
  if (!m_deviceController || m_animating) return;
  delete m_displayLink;
  m_displayLink = m_services.createFrameClock();
  // m_animating stays false here, so a later call tries again.
  if (!m_displayLink) return;
  m_displayLink->setFrameInterval(m_animationFrameInterval);
  m_displayLink->start(&VyrViewController::displayLinkFired, this);
  m_animating = true;
}

void VyrViewController::stopAnimation() {
  if (!m_deviceController || !m_animating) return;
  m_displayLink->invalidate();
  delete m_displayLink;
  m_displayLink = nullptr;
  m_animating = false;
  // Two ticks with 0 follow once the link is gone, in contrast to the 1 passed by drawn frames. A
  // failed engine start gets none.
  if (m_entries.tick && g_initialiseResult == 0) {
    m_entries.tick(m_entries.user, 0);
    m_entries.tick(m_entries.user, 0);
  }
}

void VyrViewController::throttleUp() {
  // Set on the link alone, not in m_animationFrameInterval, so a stop and start returns to the
  // stored interval.
  if (m_deviceController && m_animating) m_displayLink->setFrameInterval(2);
}

void VyrViewController::throttleDown() {
  if (m_deviceController && m_animating) m_displayLink->setFrameInterval(10);
}

void VyrViewController::displayLinkFired(void* self) { static_cast<VyrViewController*>(self)->drawFrame(); }

void VyrViewController::drawFrame() {
  if (!m_deviceController) return;
  // exchange takes the request exactly once, and the splash is disabled inside a frame, not in the
  // caller of clearSplashScreen.
  if (m_splashClearRequested.exchange(false) && m_splashScreen) m_splashScreen->disable();
  if (!g_engineInitialised) {
    if (m_entries.initialise) g_initialiseResult = m_entries.initialise(m_entries.user);
    // Set even when initialise fails, so it is not tried again on each frame. With no initialise
    // entry the result stays 0 and ticking goes ahead.
    g_engineInitialised = true;
  }
  // A half-built engine is never ticked.
  if (g_initialiseResult != 0) return;
  // the frame goes on; the next one tries again
  (void)m_context.makeCurrent();
  if (m_entries.tick) m_entries.tick(m_entries.user, 1);
}

void VyrViewController::clearSplashScreen() {
  if (m_splashScreen) m_splashClearRequested = true;
}

void VyrViewController::printCPUDetails() {
  const unsigned processors = std::thread::hardware_concurrency();
  (void)processors;
}

void VyrViewController::printMemoryDetails() { (void)KtDevice::getInfo()->physicalMemory; }

void VyrViewController::printGLDetails() {
  // Queried as the phone does; nothing is reported.
  KtGlHost& host = m_context.host();
  const uint32_t names[] = {GL_VENDOR, GL_RENDERER, GL_VERSION, GL_EXTENSIONS, GL_SHADING_LANGUAGE_VERSION};
  for (uint32_t name : names) (void)host.glString(name);
}

void ktApplicationClearSplashScreen() {
  if (VyrViewController* controller = VyrViewController::mainScreenController()) controller->clearSplashScreen();
}
