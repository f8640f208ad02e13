// A shell over the null host variants whose application entries record every call.
#pragma once

#include "platform/host/kt_application_entries.h"
#include "platform/host/kt_device.h"
#include "platform/host/kt_frame_clock.h"
#include "platform/host/kt_gl_context.h"
#include "platform/host/kt_gl_host.h"
#include "platform/host/kt_host_services.h"
#include "platform/ios/analytics_interface.h"
#include "platform/ios/vyr_app_delegate.h"
#include "platform/ios/vyr_view_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Runs the application delegate over null host services and records the entries it calls as short
// strings, in call order. The recorder fills a table of plain functions and passes itself as their
// user pointer, so it must stay at its address while the delegate lives. The fixture launches a
// default machine before each test, and a test can call launchOn again for another.
struct KtEntryRecorder {
  std::vector<std::string> calls;
  KtErrorCode initialiseResult = 0;  // what the initialise entry answers

  KtApplicationEntries entries() {
    KtApplicationEntries e;
    e.user = this;
    // Records the call, then answers initialiseResult as it stands at that moment. SetUp has
    // already launched once, so a test that wants a failure sets the field and launches again with
    // the expected code.
    e.initialise = [](void* u) -> KtErrorCode { return self(u)->add("initialise"), self(u)->initialiseResult; };
    e.tick = [](void* u, int render) { self(u)->add("tick " + std::to_string(render)); };
    e.lifecycleEvent = [](void* u, int code) { self(u)->add("lifecycle " + std::to_string(code)); };
    e.defaultsChanged = [](void* u) { self(u)->add("defaults"); };
    e.openUrl = [](void* u, const char* url) { self(u)->add(std::string("url ") + url); };
    e.screenChanged = [](void* u, int flag) { self(u)->add("screen " + std::to_string(flag)); };
    e.memoryWarning = [](void* u) { self(u)->add("memorywarning"); };
    // A null text is recorded as a word, because appending a null pointer to a std::string is
    // undefined.
    e.setLaunchNotification = [](void* u, const char* t) { self(u)->add(std::string("launch ") + (t ? t : "null")); };
    e.setRemoteNotification = [](void* u, const char* t) { self(u)->add(std::string("remote ") + (t ? t : "null")); };
    return e;
  }
  // The swap empties the record, so the next take returns only the calls made since this one.
  std::vector<std::string> take() {
    std::vector<std::string> out;
    out.swap(calls);
    return out;
  }

private:
  static KtEntryRecorder* self(void* u) { return static_cast<KtEntryRecorder*>(u); }
  void add(const std::string& call) { calls.push_back(call); }
};

class ShellFixture : public ::testing::Test {
protected:
  // The default machine: tier 3, external screens allowed.
  void SetUp() override { launchOn("iPad4,1"); }
  void TearDown() override { shutDown(); }

  // Can be called repeatedly, as it first shuts down the previous launch. The machine name is set
  // after that step because shutDown clears it. The recorder is not cleared, so earlier calls stay
  // until take().
  void launchOn(const char* machine, KtErrorCode expected = 0) {
    shutDown();
    KtDevice::setMachineNameOverride(machine);
    VyrViewController::resetEngineInitialised();
    ASSERT_EQ(KtHostServices::create(KtHostConfig::nullVariants(), services), 0);
    delegate = new VyrAppDelegate(*services, recorder.entries());
    configureHost();
    ASSERT_EQ(delegate->didFinishLaunchingWithOptions(nullptr), expected);
  }
  // Hook for derived fixtures, run when the services and the delegate exist but before the launch.
  virtual void configureHost() {}
  // The delegate was built on a reference to the services, so they are deleted last. Resetting the
  // pointers lets this run again, or before any launch, since deleting null does nothing.
  void shutDown() {
    delete delegate;
    delegate = nullptr;
    ktAnalyticsDestroy();
    delete services;
    services = nullptr;
    KtDevice::setMachineNameOverride(nullptr);
  }
  // The cast is unchecked and holds only because launchOn creates the null variants.
  KtNullGlHost& gl() { return *static_cast<KtNullGlHost*>(services->gl); }

  KtEntryRecorder recorder;
  KtHostServices* services = nullptr;
  VyrAppDelegate* delegate = nullptr;
};
