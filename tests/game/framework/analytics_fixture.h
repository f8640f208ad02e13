// The analytics' host side for tests: memory-only defaults, the null service bridge keeping the
// clients' lines, a main queue drained by hand and a fixed clock.
#pragma once

#include "platform/host/kt_main_queue.h"
#include "platform/host/kt_service_bridge.h"
#include "platform/host/kt_user_defaults.h"
#include "platform/ios/analytics_manager.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

class AnalyticsHost : public ::testing::Test {
public:
  static constexpr int32_t kNow = 1700000000;
  static int32_t fixedNow() { return s_now; }
  static inline int32_t s_now = kNow;

protected:
  void SetUp() override {
    s_now = kNow;
    KtUserDefaults::setStandard(defaults.get());
    KtServiceBridge::setStandard(bridge.get());
    KtMainQueue::setStandard(&mainQueue);
    AnalyticsManager::setClock(&fixedNow);
  }
  void TearDown() override {
    AnalyticsManager::destroy();
    AnalyticsManager::setClock(nullptr);
    KtMainQueue::setStandard(nullptr);
    KtServiceBridge::setStandard(nullptr);
    KtUserDefaults::setStandard(nullptr);
  }
  // Runs the queued blocks; the client lines written since the last call.
  std::vector<std::string> drain() {
    mainQueue.drain();
    std::vector<std::string> lines;
    lines.swap(bridge->lines);
    return lines;
  }
  // The date the manager stamps with, formatted independently.
  static std::string stamp() {
    const time_t seconds = s_now;
    tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    strftime(text, sizeof(text), "%Y/%m/%d %H:%M:%S", &local);
    return text;
  }
  // The analytics client's reports as "NAME IsSkipped" from the drained lines.
  std::vector<std::string> stepReports() {
    std::vector<std::string> out;
    for (const std::string& line : drain()) {
      if (line.find("\"client\":\"analytics\",\"call\":\"logEvent\"") == std::string::npos) continue;
      const size_t name = line.find("\"name\":\"") + 8;
      std::string report = line.substr(name, line.find('"', name) - name);
      const size_t skipped = line.find("\"IsSkipped\":\"");
      if (skipped != std::string::npos) report += std::string(" ") + line[skipped + 13];
      out.push_back(report);
    }
    return out;
  }

  std::unique_ptr<KtUserDefaults> defaults{KtUserDefaults::create("null")};
  std::unique_ptr<KtServiceBridge> bridge{KtServiceBridge::create("null")};
  KtMainQueue mainQueue;
};
