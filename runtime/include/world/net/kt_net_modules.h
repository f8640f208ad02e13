// The small modules that tie the frame to the platform's network services: the presence
// watcher's owner ("PresenceModule"), the system-event feeder ("SysEventsMod") and the peer
// session module ("PeerSessionMod"), which has no code of its own here.
#pragma once

#include "base/module/kt_module.h"
#include "base/time/kt_timer.h"

class KtApplicationModule;
class KtDebugOSDModule;
class KtIAllocPool;
class KtInputModuleBase;
class KtPlatformUserManager;
class KtPresenceWatcher;

class KtPresenceModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  KtPresenceModule() = default;
  ~KtPresenceModule() override;
  // "Application" and "InputSystem" required (22), "DebugOSD" kept when there is one.
  [[nodiscard]] KtErrorCode resolveModules(KtModuleSystem* system) override;
  // Takes "VYR_NETWORK_MISC" of "UPDATE" (14) and makes the watcher and the platform user
  // manager there (12).
  [[nodiscard]] KtErrorCode initialise() override;
  // Polls the watcher and steps the user manager once a frame.
  [[nodiscard]] KtErrorCode update(const KtFrameTime& time) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  KtPresenceWatcher* getWatcher() const { return m_presence; }
  // The platform's users, for the modules and systems that ask; null before initialise.
  KtPlatformUserManager* getUserManager() const { return m_users; }

private:
  KtIAllocPool* m_heap = nullptr;
  KtApplicationModule* m_application = nullptr;
  KtInputModuleBase* m_input = nullptr;
  KtDebugOSDModule* m_debugOsd = nullptr;
  KtPresenceWatcher* m_presence = nullptr;
  KtPlatformUserManager* m_users = nullptr;
};

class KtSystemEventsModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  KtSystemEventsModule() = default;
  ~KtSystemEventsModule() override;
  [[nodiscard]] KtErrorCode resolveModules(KtModuleSystem* system) override;
  // Gives the dispatcher "VYR_SYSTEM_EVENTS" of "UPDATE" (14 without it) and the storage system.
  [[nodiscard]] KtErrorCode initialise() override;
  // Hands the dispatcher the real time since the previous frame (at least 0.0001 s).
  [[nodiscard]] KtErrorCode update(const KtFrameTime& time) override;
  [[nodiscard]] KtErrorCode shutdown() override;

private:
  KtIAllocPool* m_heap = nullptr;
  KtApplicationModule* m_application = nullptr;
  KtInputModuleBase* m_input = nullptr;
  KtTimer m_frameTimer;
  bool m_initialised = false;
};

class KtNetPeerSessionModule : public KtModule {
  KT_DECLARE_TYPE()
};
