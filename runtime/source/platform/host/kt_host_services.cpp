// Builds the host stand-ins from their names.
#include "platform/host/kt_host_services.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "platform/host/kt_achievement_service.h"
#include "platform/host/kt_frame_clock.h"
#include "platform/host/kt_gl_host.h"
#include "platform/host/kt_host_dialogs.h"
#include "platform/host/kt_notification_scheduler.h"
#include "platform/host/kt_main_queue.h"
#include "platform/host/kt_peer_session.h"
#include "platform/host/kt_service_bridge.h"
#include "platform/host/kt_sound_kit.h"
#include "platform/host/kt_user_defaults.h"
#include "platform/host/kt_user_service.h"

// Builds the whole set of host services from variant names and publishes it for the rest of the
// process. Every name is checked before anything global changes, so a bad one costs only the
// half-built set and leaves the current standard objects alone. Stored defaults and notifications
// are loaded before their objects are published. The caller owns the result, whose destructor
// withdraws and deletes the parts.
KtErrorCode KtHostServices::create(const KtHostConfig& config, KtHostServices*& out) {
  out = nullptr;
  KtHostServices* services = new KtHostServices;
  services->gl = KtGlHost::create(config.gl);
  services->defaults = KtUserDefaults::create(config.defaults);
  services->services = KtServiceBridge::create(config.services);
  services->achievements = KtAchievementService::create(config.achievements);
  services->users = KtUserService::create(config.users);
  services->dialogs = KtHostDialogs::create(config.dialogs);
  services->notifications = KtNotificationScheduler::create(config.notifications);
  // Clocks, sound kits and peer sessions are made later by name. Building one and deleting it at
  // once tells whether the name is known while the error can still be reported here.
  KtFrameClock* probe = KtFrameClock::create(config.clock);
  const bool clockKnown = probe != nullptr;
  delete probe;
  KtSoundKit* soundProbe = KtSoundKit::create(config.sound);
  const bool soundKnown = soundProbe != nullptr;
  delete soundProbe;
  KtPeerSession* peerProbe = KtPeerSession::create(config.peers, KtPeerSession::defaultSettings(), nullptr);
  const bool peersKnown = peerProbe != nullptr;
  delete peerProbe;
  if (!services->gl || !services->defaults || !services->services || !services->achievements || !services->users ||
      !services->dialogs || !services->notifications || !clockKnown ||
      !soundKnown || !peersKnown) {
    // Missing names print as "-", since passing null to %s is undefined.
    KtLog::outputArgs("PLATFORM", "Unknown host variant (gl %s, clock %s, defaults %s, services %s, sound %s, achievements %s, users %s, peers %s, dialogs %s, notifications %s)\n",
                      config.gl ? config.gl : "-", config.clock ? config.clock : "-",
                      config.defaults ? config.defaults : "-", config.services ? config.services : "-",
                      config.sound ? config.sound : "-", config.achievements ? config.achievements : "-", config.users ? config.users : "-", config.peers ? config.peers : "-",
                      config.dialogs ? config.dialogs : "-", config.notifications ? config.notifications : "-");
    delete services;
    return KtError::setLast(KtErr::kInvalid);
  }
  // Copied because createFrameClock() needs the name later, when the config may be gone.
  KtString::copyBounded(services->m_clockName, config.clock, sizeof(services->m_clockName));
  services->displayPeriodNs = config.displayPeriodNs;
  // Both sides must be positive; otherwise the first screen keeps its default size.
  if (config.screenWidth > 0 && config.screenHeight > 0) {
    services->screens.screens[0].width = config.screenWidth;
    services->screens.screens[0].height = config.screenHeight;
  }
  // The sound kit is process-wide, as the phone's is: the audio module starts this variant.
  KtSoundKit::setDefaultVariant(config.sound);
  // Peer sessions too: the network system makes its session device of this variant.
  KtPeerSession::setDefaultVariant(config.peers);
  (void)services->defaults->load();  // logged by load; an unreadable file leaves the defaults empty
  (void)services->notifications->load();  // likewise: a damaged schedule starts empty
  // The game reads its preferences and reaches the service bridges through these.
  KtUserDefaults::setStandard(services->defaults);
  KtServiceBridge::setStandard(services->services);
  KtAchievementService::setStandard(services->achievements);
  // The queue is a member of this object, not a separate allocation, so the published pointer is
  // valid only as long as the object lives.
  KtMainQueue::setStandard(&services->mainQueue);
  KtUserService::setStandard(services->users);
  KtHostDialogs::setStandard(services->dialogs);
  KtNotificationScheduler::setStandard(services->notifications);
  out = services;
  return 0;
}

// Contexts made from gl must be deleted before this runs, since ~KtGlContext calls back into the
// host.
KtHostServices::~KtHostServices() {
  // The standard place is cleared only if it still holds this set's object, so tearing down an old
  // set does not disturb a newer one. It happens before the deletes, so the pointer does not
  // outlive its object.
  if (KtUserDefaults::standard() == defaults) KtUserDefaults::setStandard(nullptr);
  if (KtServiceBridge::standard() == services) KtServiceBridge::setStandard(nullptr);
  if (KtMainQueue::standard() == &mainQueue) KtMainQueue::setStandard(nullptr);
  delete gl;
  delete defaults;
  delete services;
  delete users;  // leaves the standard place when it held it
  delete achievements;  // leaves the standard place when it held it
  delete dialogs;  // likewise
  delete notifications;
}

// Makes a new clock on each call, which the caller must delete. It carries the free-running and
// display-period settings as they stand now but is not started: start() still has to name a
// target.
KtFrameClock* KtHostServices::createFrameClock() const {
  KtFrameClock* clock = KtFrameClock::create(m_clockName);
  if (clock) {
    clock->setFreeRunning(freeRunning);
    clock->setDisplayPeriod(displayPeriodNs);
  }
  return clock;
}
