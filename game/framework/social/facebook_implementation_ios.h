// The social-network service: the game thread calls the interface and posts the bus events; a
// frame callback of the render module drives the platform wrapper one step per frame and never
// waits, raising one-shot flags that the next update turns into events.
#pragma once

#include "facebook.h"
#include "framework/game_subsystem.h"

#include "base/sync/kt_mutex.h"
#include "platform/host/facebook_api_wrapper.h"

#include <cstdint>
#include <memory>

// GameSubsystem comes first: GameModule frees its systems through that pointer.
class FacebookImplementationIOS : public GameSubsystem, public Facebook {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr uint32_t kMaxPosts = 4;
  enum Flag : uint32_t { kSignedIn = 1, kPublishGranted = 2 };
  // The app ids of developer devices and of all others, and the liked objects likewise.
  static constexpr const char* kDeveloperAppId = "480163722061541";
  static constexpr const char* kAppId = "480163722061542";
  static constexpr const char* kDeveloperLikedObject = "http://www.kova-games.invalid/";
  static constexpr const char* kLikedObject = "https://apps.kova-games.invalid/app/kova/id480163722";

  FacebookImplementationIOS() = default;
  ~FacebookImplementationIOS() override;

  // The account and graph endpoint from configuration ("Facebook.graphEndpoint",
  // "Facebook.accountName", "Facebook.permissions", "Facebook.timeoutMs"); 88 without the
  // application module.
  [[nodiscard]] KtErrorCode initialise() override;
  // What initialise reads, given directly (tests).
  [[nodiscard]] KtErrorCode initialiseWith(const FacebookHostSettings& settings);
  // Registers the worker step with the render module once, then posts the raised events.
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  bool signIn() override;
  bool isSigningIn() override;
  bool isSignedIn() override;
  bool isAccessRefused() override;
  void getName(char* buffer, uint32_t capacity) override;
  void getFirstName(char* buffer, uint32_t capacity) override;
  void getLastName(char* buffer, uint32_t capacity) override;
  bool isFemale() override;
  void getPictureUrl(char* buffer, uint32_t capacity) override;
  void post(const FacebookFeedPost& post) override;
  void like() override;
  bool isPostPending(uint32_t kind) override;

  // One step of the worker, on the main thread once per displayed frame.
  void workerStep(float dt);
  uint32_t getStep() const { return step; }

private:
  void copySignedIn(const KtStringRef& text, char* buffer, uint32_t capacity);
  // Steps 4 and 5 ending badly: the sign-in and whatever waited for it fail.
  void failSignIn(bool refuse);
  void requestProfile();
  void sendNextPost();
  void finishPost(int result);
  void postEvent(const char* name, const void* payload, uint32_t bytes);

  bool frameCallbackRegistered = false;
  KtMutex lock;
  uint32_t step = 0;
  uint32_t postKind = 2;
  uint32_t flags = 0;
  bool accessRefused = false;
  KtFixedString<1024> name, firstName, lastName;
  uint32_t female = 0;
  KtFixedString<1024> pictureUrl;
  bool signInRequested = false;
  FacebookFeedPost posts[kMaxPosts];
  uint32_t postCount = 0;
  bool likeRequested = false;
  bool signInSucceeded = false, signInFailed = false, postSucceeded = false, postFailed = false;
  uint32_t finishedPostKind = 0;
  bool available = false;
  FacebookHostSettings settings;
  std::unique_ptr<FacebookAPIWrapper> wrapper;
  FacebookOperationResultValues values;  // the answer being read by a step
};

// Registered with the type registry beside the working one; it has no operations.
class FacebookImplementationDummy : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()
};
