// A user of the platform, and the one user of this platform: a local user who is always
// signed in, with a fixed name and an empty identity.
#pragma once

#include "online/kt_platform_identity.h"

#include <cstdint>

class KtPlatformUser {
public:
  // 0 no answer (ignored by the manager), 1 no user, 2 signed out, 4 signed in.
  enum State : uint32_t { kNoAnswer = 0, kNoUser = 1, kSignedOut = 2, kSignedIn = 4 };

  virtual ~KtPlatformUser() = default;
  virtual uint32_t isGuest() const { return 0; }
  uint32_t isSignedIn() const { return getState() == kSignedIn ? 1 : 0; }
  virtual uint32_t getState() const = 0;
  virtual uint32_t isOnline() const { return 0; }
  // Copies the name bounded by capacity; 0 on success.
  virtual uint32_t getName(char* buffer, uint32_t capacity) const = 0;
  virtual void getIdentity(KtPlatformIdentity& out) const = 0;
  // Steps the user once a frame (the manager calls it).
  virtual void update() = 0;
};

class KtPlatformLocalUser : public KtPlatformUser {
public:
  static constexpr const char* kName = "Kova Player One";  // 15 characters

  uint32_t getState() const override { return kSignedIn; }
  // Nothing is written for a capacity of 0.
  uint32_t getName(char* buffer, uint32_t capacity) const override;
  void getIdentity(KtPlatformIdentity& out) const override { out = KtPlatformIdentity(); }
  void update() override {}
};
