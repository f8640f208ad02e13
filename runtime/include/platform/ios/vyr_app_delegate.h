// The application delegate: creates the GL context and the windows, and forwards lifecycle
// events, memory warnings, notifications and opened URLs to the application's entry points.
#pragma once

#include "base/core/kt_error.h"
#include "platform/host/kt_application_entries.h"
#include "platform/host/kt_host_event.h"
#include "platform/host/kt_host_screen.h"

class KtGlContext;
class KtHostServices;
class VyrViewController;

// A window on one screen with its root controller.
struct VyrWindow {
  KtHostScreen* screen = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  VyrViewController* rootViewController = nullptr;
  bool keyAndVisible = false;
};

// A notification as the platform hands it over: its "payload" string, when it has one.
struct VyrNotificationInfo {
  bool present = false;
  bool hasPayload = false;
  char payload[KtHostEvent::kMaxText] = {};
};

class VyrAppDelegate {
public:
  VyrAppDelegate(KtHostServices& services, const KtApplicationEntries& entries);
  ~VyrAppDelegate();
  VyrAppDelegate(const VyrAppDelegate&) = delete;
  VyrAppDelegate& operator=(const VyrAppDelegate&) = delete;

  // Launch. Without an OpenGL ES context, or without a back buffer, launch fails with the code
  // and a log line instead of running a view that draws nothing.
  [[nodiscard]] KtErrorCode didFinishLaunchingWithOptions(const VyrNotificationInfo* remoteNotification);
  void handleScreenChangeNotification();
  void handleScreenDisconnectNotification();
  void defaultsChanged();
  void applicationWillResignActive();
  void applicationDidBecomeActive();
  void applicationDidEnterBackground();
  void applicationWillEnterForeground();
  void applicationWillTerminate();
  void applicationDidReceiveMemoryWarning();
  void didReceiveLocalNotification(const VyrNotificationInfo& info);
  void didRegisterForRemoteNotificationsWithDeviceToken(const char* token);
  void didFailToRegisterForRemoteNotificationsWithError(const char* description);
  void didReceiveRemoteNotification(const VyrNotificationInfo& info) { handleRemoteNotification(info); }
  void handleRemoteNotification(const VyrNotificationInfo& info);
  bool openURL(const char* url);
  void setResignIgnore(bool ignore) { m_resignIgnore = ignore; }
  // The marketing wrapper's application token and secret for the push provider, set before launch.
  void setPromoCredentials(const char* token, const char* secret) {
    m_promoToken = token;
    m_promoSecret = secret;
  }
  // Routes an injected event to the method the platform would have called.
  void handleEvent(const KtHostEvent& event);

  // The index of the external mode to use: the tallest between 360 and 720 lines, the first of
  // equal heights; -1 when none fits.
  static int chooseExternalMode(const KtHostScreen& screen);

  // The launched delegate of the process (UIApplication's delegate); null before launch.
  static VyrAppDelegate* shared();

  KtGlContext* context() const { return m_context; }
  VyrWindow* deviceWindow() const { return m_deviceWindow; }
  VyrWindow* extWindow() const { return m_extWindow; }
  VyrViewController* deviceViewController() const { return m_deviceViewController; }
  VyrViewController* extViewController() const { return m_extViewController; }
  const VyrNotificationInfo& remoteNotificationInfo() const { return m_remoteNotificationInfo; }
  bool idleTimerDisabled() const { return m_idleTimerDisabled; }
  int applicationIconBadgeNumber() const { return m_badgeNumber; }

private:
  void lifecycle(int code);
  void dropExternal();
  [[nodiscard]] KtErrorCode buildExternal(bool& external);

  KtHostServices& m_services;
  KtApplicationEntries m_entries;
  bool m_resignIgnore = false;
  KtGlContext* m_context = nullptr;
  VyrWindow* m_deviceWindow = nullptr;
  VyrWindow* m_extWindow = nullptr;
  VyrViewController* m_deviceViewController = nullptr;
  VyrViewController* m_extViewController = nullptr;
  VyrNotificationInfo m_remoteNotificationInfo;
  bool m_idleTimerDisabled = false;
  int m_badgeNumber = 0;
  const char* m_promoToken = "";
  const char* m_promoSecret = "";
};
