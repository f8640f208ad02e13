// One screen's drawing surface. The device's controller owns the display link (a frame clock)
// whose drawFrame initialises the engine on the first frame and ticks it on every frame.
#pragma once

#include "base/core/kt_error.h"
#include "platform/host/kt_application_entries.h"

#include <atomic>
#include <cstdint>

class KtFrameClock;
class KtGlContext;
class KtHostServices;
class KtInputDeviceTouchResponder;
struct KtHostScreen;
class SplashScreenView;
class VyrView;

struct TouchEvent {
  float x = 0.0f;
  float y = 0.0f;
  void* obj = nullptr;
};

struct TouchTracker {
  TouchEvent touches[11];
};

// The debug console's on-screen keyboard: typed text goes to the console's keyboard entry,
// which the console installs when it exists; until then the text is dropped.
class MyKeyboardView {
public:
  using TextEntry = void (*)(const char* utf8);
  static void setTextEntry(TextEntry entry);
  void insertText(const char* utf8);
  void deleteBackward();
  bool hasText() const { return true; }
  bool canBecomeFirstResponder() const { return true; }
};

class VyrViewController {
public:
  struct Frame {
    int32_t width = 0;
    int32_t height = 0;
  };

  VyrViewController(KtHostServices& services, const KtApplicationEntries& entries, KtGlContext& context,
                    Frame frame, bool deviceController, KtHostScreen* screen, bool mainScreen, bool extDisplayExists);
  ~VyrViewController();
  VyrViewController(const VyrViewController&) = delete;
  VyrViewController& operator=(const VyrViewController&) = delete;

  // The controller of the main screen (null when none): what ktApplicationClearSplashScreen reaches.
  static VyrViewController* mainScreenController();

  void viewWillAppear();
  void viewWillDisappear();
  int animationFrameInterval() const { return m_animationFrameInterval; }
  // Below 1 ignored; a change while animating restarts the display link.
  void setAnimationFrameInterval(int interval);
  bool isAnimating() const { return m_animating; }
  void startAnimation();
  // Stops the display link, then ticks twice without rendering so lifecycle work is processed.
  void stopAnimation();
  void throttleUp();
  void throttleDown();
  void drawFrame();
  // Any thread: the splash screen goes at the next frame on the main thread.
  void clearSplashScreen();
  TouchTracker* getTouchTracker() { return &m_touchTracker; }
  static bool shouldAutorotateToInterfaceOrientation(int orientation) { return orientation == 3 || orientation == 4; }
  static int supportedInterfaceOrientations() { return 24; }
  void printCPUDetails();
  void printMemoryDetails();
  void printGLDetails();

  VyrView* view() const { return m_view; }
  KtFrameClock* displayLink() const { return m_displayLink; }
  SplashScreenView* splashScreen() const { return m_splashScreen; }
  MyKeyboardView* keyboard() const { return m_keyboard; }
  // The input system's touch view over this view (device controller only, else null).
  KtInputDeviceTouchResponder* touchResponder() const { return m_touchResponder; }
  KtHostScreen* screen() const { return m_screen; }
  bool isDeviceController() const { return m_deviceController; }
  bool extDisplayExists() const { return m_extDisplayExists; }
  void setExtDisplayExists(bool exists) { m_extDisplayExists = exists; }
  // Whether the engine's first-frame initialisation has run (process-wide, once).
  static bool engineInitialised();
  // Tests restart the process-wide first-frame state.
  static void resetEngineInitialised();
  // The first frame's initialisation result: 0 until it has run and after success. A failed
  // initialisation ticks nothing, then or later; the loop that drives the frames stops on it.
  [[nodiscard]] static KtErrorCode initialiseResult();

  // Device content scale for the device controller's view by device id (1.0 for others).
  static float contentScaleForDevice(int32_t deviceId);

private:
  static void displayLinkFired(void* self);
  KtHostServices& m_services;
  KtApplicationEntries m_entries;
  KtGlContext& m_context;
  bool m_animating = false;
  int m_animationFrameInterval = 2;
  SplashScreenView* m_splashScreen = nullptr;
  bool m_keyboardEnabled = false;
  MyKeyboardView* m_keyboard = nullptr;
  KtInputDeviceTouchResponder* m_touchResponder = nullptr;
  KtHostScreen* m_screen;
  TouchTracker m_touchTracker;
  bool m_deviceController;
  KtFrameClock* m_displayLink = nullptr;
  bool m_extDisplayExists;
  VyrView* m_view = nullptr;
  std::atomic<bool> m_splashClearRequested{false};
};

// Clears the splash screen of the main-screen controller, from any thread.
void ktApplicationClearSplashScreen();
