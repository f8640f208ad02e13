// The messages of the application's queues: the frame fence, exit, pause and brightness.
#pragma once

#include "base/messaging/kt_message.h"

#include <cstdint>

class KtFenceMessage : public KtMessage {
public:
  const char* getName() const override { return "fence"; }
};

class KtExitNowMessage : public KtMessage {
public:
  explicit KtExitNowMessage(uint8_t value = 0) : payload(value) {}
  const char* getName() const override { return "exitNow"; }
  uint8_t payload;
};

// The screen's brightness asked for, 0 to 1.
class KtBrightnessChangeMessage : public KtMessage {
public:
  explicit KtBrightnessChangeMessage(float value) : brightness(value) {}
  const char* getName() const override { return "brightnesschange"; }
  float brightness;
};

class KtPauseMessage : public KtMessage {
public:
  explicit KtPauseMessage(uint8_t value) : paused(value) {}
  const char* getName() const override { return "pause"; }
  uint8_t paused;
};

// 0 asks the application not to exit, 1 withdraws one such request; the application counts them.
class KtExitAllowedMessage : public KtMessage {
public:
  explicit KtExitAllowedMessage(uint8_t value) : allowed(value) {}
  const char* getName() const override { return "ExitAllowed"; }
  uint8_t allowed;
};

// The other names the application's queue answers; tests and tools post them.
class KtNamedAppMessage : public KtMessage {
public:
  explicit KtNamedAppMessage(const char* name) : m_name(name) {}
  const char* getName() const override { return m_name; }

private:
  const char* m_name;
};
