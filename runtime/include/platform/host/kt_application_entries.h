// The application's entry points as the shell calls them. The application object fills this
// table at start-up; until then (and in tests) any entry may be null and is skipped.
#pragma once

#include "base/core/kt_error.h"

struct KtApplicationEntries {
  void* user = nullptr;  // passed first to every entry
  KtErrorCode (*initialise)(void* user) = nullptr;
  void (*tick)(void* user, int render) = nullptr;
  // 0 became active, 1 will resign active, 2 will enter the foreground, 3 background or terminating.
  void (*lifecycleEvent)(void* user, int code) = nullptr;
  void (*defaultsChanged)(void* user) = nullptr;
  void (*openUrl)(void* user, const char* url) = nullptr;
  void (*screenChanged)(void* user, int externalDisplay) = nullptr;
  void (*memoryWarning)(void* user) = nullptr;
  // Null text: the notification had no string payload.
  void (*setLaunchNotification)(void* user, const char* text) = nullptr;
  void (*setRemoteNotification)(void* user, const char* text) = nullptr;
};
