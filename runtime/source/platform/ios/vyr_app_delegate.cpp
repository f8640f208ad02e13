// The delegate: launch, screens and the platform's events turned into the application's codes.
#include "platform/ios/vyr_app_delegate.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "platform/host/kt_device.h"
#include "platform/host/kt_gl_context.h"
#include "platform/host/kt_host_services.h"
#include "platform/host/kt_service_bridge.h"
#include "platform/host/kt_user_defaults.h"
#include "platform/ios/analytics_interface.h"
#include "platform/ios/vyr_view.h"
#include "platform/ios/vyr_view_controller.h"

#include <atomic>

namespace {

// Builds the GL context, windows and view controllers at launch, then turns host events into calls
// through the application's entry table. handleEvent routes each event to its handler, which
// updates delegate state, starts, stops or throttles the device controller, or calls an entry.
// Every entry is optional and tested before use. The device window is made once and kept, while
// the external window and controller are torn down and rebuilt on each screen change. The context
// is created before any controller and deleted after all of them.
void defaultsChangedThunk(void* self) { static_cast<VyrAppDelegate*>(self)->defaultsChanged(); }

// Null unless the notification is present and carries a payload. The pointer aims into info
// itself, so it is good only as long as info lives.
const char* payloadOf(const VyrNotificationInfo& info) { return info.present && info.hasPayload ? info.payload : nullptr; }

// Filled in at launch once the context exists, not by the constructor, so shared() returns null
// until then.
std::atomic<VyrAppDelegate*> g_shared{nullptr};

} // namespace

VyrAppDelegate* VyrAppDelegate::shared() { return g_shared.load(); }

VyrAppDelegate::VyrAppDelegate(KtHostServices& services, const KtApplicationEntries& entries)
    : m_services(services), m_entries(entries) {}

VyrAppDelegate::~VyrAppDelegate() {
  VyrAppDelegate* self = this;
  // Clears the shared pointer only if it still names this delegate; one that has since taken its
  // place stays.
  g_shared.compare_exchange_strong(self, nullptr);
  // The listener holds a raw pointer to this delegate, so it is removed before anything is
  // deleted.
  m_services.defaults->setChangeListener(nullptr, nullptr);
  dropExternal();
  delete m_deviceViewController;
  delete m_deviceWindow;
  // Controllers free their back buffers through the context, so it goes last.
  delete m_context;
}

// Codes sent by the handlers below: 0 became active, 1 will resign, 2 will enter foreground, 3
// entered background or will terminate.
void VyrAppDelegate::lifecycle(int code) {
  if (m_entries.lifecycleEvent) m_entries.lifecycleEvent(m_entries.user, code);
}

KtErrorCode VyrAppDelegate::didFinishLaunchingWithOptions(const VyrNotificationInfo* remoteNotification) {
  if (KtErrorCode rc = KtGlContext::create(*m_services.gl, m_context); rc != 0) return rc;
  g_shared = this;
  m_services.defaults->setChangeListener(&defaultsChangedThunk, this);
  handleScreenChangeNotification();
  // A failed layout is not returned by the screen handler; it shows up here as a back buffer of 0.
  if (!m_deviceViewController || m_deviceViewController->view()->backBuffer() == 0) {
    KtLog::outputArgs("PLATFORM", "No device view to draw into (code %d: %s): cannot start\n", KtErr::kNotSetUp,
                      KtError::text(KtErr::kNotSetUp));
    return KtError::setLast(KtErr::kNotSetUp);
  }
  ktAnalyticsCreate(*m_services.defaults, *m_services.services, m_services.events);
  m_services.services->pushSetCredentials(m_promoToken, m_promoSecret);
  // Kept in the member because the device-token handler forwards it to the push service later and
  // then clears it.
  if (remoteNotification) m_remoteNotificationInfo = *remoteNotification;
  if (ktAnalyticsIsEnabled() && m_remoteNotificationInfo.present) handleRemoteNotification(m_remoteNotificationInfo);
  return 0;
}

// Picks the tallest mode from 360 to 720 high, or -1 if there is none. Only a strictly taller mode
// replaces the best, so the first of equals wins: heights 1080, 480, 720, 720 give index 2.
int VyrAppDelegate::chooseExternalMode(const KtHostScreen& screen) {
  int best = -1;
  for (int i = 0; i < screen.modeCount && i < KtHostScreen::kMaxModes; ++i) {
    const int32_t height = screen.modes[i].height;
    if (height < 360 || height > 720) continue;
    if (best < 0 || height > screen.modes[best].height) best = i;
  }
  return best;
}

// Both pointers are nulled, so this can run repeatedly and with no external screen present.
void VyrAppDelegate::dropExternal() {
  delete m_extViewController;
  m_extViewController = nullptr;
  delete m_extWindow;
  m_extWindow = nullptr;
}

// Returning 0 with external still false means that no mode fits, which is no error. external turns
// true only once the view has its back buffer; a failed layout drops the half-built pair.
KtErrorCode VyrAppDelegate::buildExternal(bool& external) {
  external = false;
  KtHostScreen& screen = m_services.screens.screens[1];
  const int mode = chooseExternalMode(screen);
  if (mode < 0) return 0;
  screen.currentMode = mode;
  screen.width = screen.modes[mode].width;
  screen.height = screen.modes[mode].height;
  screen.overscanCompensation = 2;
  m_extWindow = new VyrWindow{&screen, screen.width, screen.height, nullptr, false};
  // Made as neither device nor main-screen controller, so it gets no touch view, keyboard or
  // splash, and startAnimation returns without making a display link.
  m_extViewController = new VyrViewController(m_services, m_entries, *m_context, {screen.width, screen.height},
                                              false, &screen, false, true);
  m_extWindow->rootViewController = m_extViewController;
  if (KtErrorCode rc = m_extViewController->view()->layoutSubviews(); rc != 0) {
    dropExternal();
    return rc;
  }
  m_extWindow->keyAndVisible = true;
  m_extViewController->viewWillAppear();
  external = true;
  return 0;
}

void VyrAppDelegate::handleScreenChangeNotification() {
  const KtDevice* device = KtDevice::getInfo();
  // A device that fails this test is treated as having one screen, whatever the host reports: tier
  // 3 with id 5 still gets no external window.
  const bool externalAllowed = device->tier >= 2 && device->id != 5 && device->id != 6;
  const int screens = externalAllowed ? m_services.screens.count : 1;
  // The old pair goes first, since buildExternal overwrites both pointers and the new screen may
  // have other modes.
  dropExternal();
  bool external = false;
  if (screens >= 2) (void)buildExternal(external);  // logged by the view; the device screen goes on alone
  // True on the first pass only. Later screen changes leave the device window, its back buffer and
  // its display link alone.
  if (!m_deviceWindow) {
    KtHostScreen& main = m_services.screens.screens[0];
    m_deviceWindow = new VyrWindow{&main, main.width, main.height, nullptr, false};
    m_deviceViewController = new VyrViewController(m_services, m_entries, *m_context, {main.width, main.height},
                                                    true, &main, true, external);
    m_deviceWindow->rootViewController = m_deviceViewController;
    if (m_deviceViewController->view()->layoutSubviews() == 0) {
      m_deviceWindow->keyAndVisible = true;
      m_deviceViewController->viewWillAppear();
    }
  }
  // Needed on later passes, when the constructor that first took this value does not run.
  m_deviceViewController->setExtDisplayExists(external);
  if (m_entries.screenChanged) m_entries.screenChanged(m_entries.user, external ? 1 : 0);
}

void VyrAppDelegate::handleScreenDisconnectNotification() {
  if (m_deviceViewController) m_deviceViewController->setExtDisplayExists(false);
  dropExternal();
  if (m_entries.screenChanged) m_entries.screenChanged(m_entries.user, 0);
}

void VyrAppDelegate::defaultsChanged() {
  if (m_entries.defaultsChanged) m_entries.defaultsChanged(m_entries.user);
}

void VyrAppDelegate::applicationWillResignActive() {
  // The flag swallows a whole pair: this resign is dropped, and the next become-active clears the
  // flag and is dropped too.
  if (m_resignIgnore) return;
  lifecycle(1);
  m_idleTimerDisabled = false;
  if (m_deviceViewController) m_deviceViewController->throttleDown();
}

void VyrAppDelegate::applicationDidBecomeActive() {
  if (m_resignIgnore) {
    m_resignIgnore = false;
    return;
  }
  m_idleTimerDisabled = true;
  m_badgeNumber = 0;  // no scheduled local notifications exist on this host to cancel
  // Speed is restored before the application hears code 0, the mirror of resigning, where code 1
  // comes before the throttle.
  if (m_deviceViewController) m_deviceViewController->throttleUp();
  lifecycle(0);
}

void VyrAppDelegate::applicationDidEnterBackground() {
  // Code 3 goes out first, so the two closing ticks that stopAnimation sends arrive after it.
  // Termination does it the other way round.
  lifecycle(3);
  if (m_deviceViewController) m_deviceViewController->stopAnimation();
}

void VyrAppDelegate::applicationWillEnterForeground() {
  if (m_deviceViewController) m_deviceViewController->startAnimation();
  lifecycle(2);
}

void VyrAppDelegate::applicationWillTerminate() {
  // Does nothing if the background event has already stopped the animation; code 3 is then sent a
  // second time without further ticks.
  if (m_deviceViewController) m_deviceViewController->stopAnimation();
  lifecycle(3);
}

void VyrAppDelegate::applicationDidReceiveMemoryWarning() {
  if (m_entries.memoryWarning) m_entries.memoryWarning(m_entries.user);
}

void VyrAppDelegate::didReceiveLocalNotification(const VyrNotificationInfo& info) {
  if (m_entries.setLaunchNotification) m_entries.setLaunchNotification(m_entries.user, payloadOf(info));
}

void VyrAppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const char* token) {
  if (KtServiceHandle controller = ktAnalyticsGetMessageController())
    m_services.services->messageSetDeviceToken(controller, token);
  m_services.services->pushRegisterDeviceToken(token);
  if (m_remoteNotificationInfo.present) {
    m_services.services->pushHandleRemoteNotification(payloadOf(m_remoteNotificationInfo));
    // Emptied so that a second token does not forward the same notification again.
    m_remoteNotificationInfo = VyrNotificationInfo{};
  }
}

void VyrAppDelegate::didFailToRegisterForRemoteNotificationsWithError(const char* description) {
  // Without a token the stored notification is dropped, not forwarded.
  m_remoteNotificationInfo = VyrNotificationInfo{};
  KtLog::outputArgs("PLATFORM", "Failed to register for remote notification - %s\n", description ? description : "");
}

void VyrAppDelegate::handleRemoteNotification(const VyrNotificationInfo& info) {
  // The message controller is told only if analytics has one; the push service is told either way,
  // and the application last.
  if (KtServiceHandle controller = ktAnalyticsGetMessageController())
    m_services.services->messagePushReceived(controller, payloadOf(info));
  m_services.services->pushHandleRemoteNotification(payloadOf(info));
  if (m_entries.setRemoteNotification) m_entries.setRemoteNotification(m_entries.user, payloadOf(info));
}

bool VyrAppDelegate::openURL(const char* url) {
  if (m_entries.openUrl) m_entries.openUrl(m_entries.user, url);
  return true;
}

void VyrAppDelegate::handleEvent(const KtHostEvent& event) {
  // Filled for every event, though only the notification cases read it. An event without text
  // leaves hasPayload false, so payloadOf yields null.
  VyrNotificationInfo info;
  info.present = true;
  info.hasPayload = event.hasText;
  if (event.hasText) KtString::copyBounded(info.payload, event.text, sizeof(info.payload));
  switch (event.kind) {
    case KtHostEvent::kWillResignActive: applicationWillResignActive(); break;
    case KtHostEvent::kDidBecomeActive: applicationDidBecomeActive(); break;
    case KtHostEvent::kDidEnterBackground: applicationDidEnterBackground(); break;
    case KtHostEvent::kWillEnterForeground: applicationWillEnterForeground(); break;
    case KtHostEvent::kWillTerminate: applicationWillTerminate(); break;
    case KtHostEvent::kMemoryWarning: applicationDidReceiveMemoryWarning(); break;
    case KtHostEvent::kOpenUrl: (void)openURL(event.text); break;
    case KtHostEvent::kLocalNotification: didReceiveLocalNotification(info); break;
    case KtHostEvent::kRemoteNotification: didReceiveRemoteNotification(info); break;
    case KtHostEvent::kPushToken: didRegisterForRemoteNotificationsWithDeviceToken(event.text); break;
    case KtHostEvent::kPushFailed: didFailToRegisterForRemoteNotificationsWithError(event.text); break;
    case KtHostEvent::kDefaultsChanged: defaultsChanged(); break;
    case KtHostEvent::kRegisterRemoteNotifications: m_services.services->registerForRemoteNotifications(7); break;
    case KtHostEvent::kScreenChange: {
      KtHostScreens& screens = m_services.screens;
      // The mode count decides whether an external screen exists: three modes give a count of 2,
      // none gives 1, which takes the external window down.
      screens.count = event.modeCount > 0 ? 2 : 1;
      // Reset first so that the size, chosen mode or overscan setting of an earlier display does
      // not carry over.
      screens.screens[1] = KtHostScreen{};
      for (int i = 0; i < event.modeCount; ++i) screens.screens[1].modes[i] = event.modes[i];
      screens.screens[1].modeCount = event.modeCount;
      handleScreenChangeNotification();
      break;
    }
    case KtHostEvent::kNone: break;
  }
}
