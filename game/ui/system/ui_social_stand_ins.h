// Stand-ins for the social service and the platform's name-entry alert while the game runs
// without them: the service answers sign-ins, likes and posts with the outcome a test or the
// console scripts (success, cancel, failure), one frame later, through the service's events.
#pragma once

#include "framework/social/facebook.h"

#include <cstdint>
#include <string>
#include <vector>

class ScriptedFacebook : public Facebook {
public:
  enum Outcome : uint8_t { kSuccess, kCancel, kFailure };

  bool signIn() override;
  bool isSigningIn() override { return signInQueued; }
  bool isSignedIn() override { return signedIn; }
  bool isAccessRefused() override { return false; }
  // Writes at most capacity bytes of userName; a name that fills them is not terminated, as a
  // careless platform layer would do.
  void getName(char* buffer, uint32_t capacity) override;
  void getFirstName(char* buffer, uint32_t capacity) override { getName(buffer, capacity); }
  void getLastName(char* buffer, uint32_t capacity) override { copyOut("", buffer, capacity); }
  bool isFemale() override { return false; }
  void getPictureUrl(char* buffer, uint32_t capacity) override { copyOut("", buffer, capacity); }
  void post(const FacebookFeedPost& post) override;
  void like() override;
  bool isPostPending(uint32_t kind) override { return kind == kLike ? likeQueued : postQueued; }

  // Posts the answers asked for since the last call ("FacebookSignInFinished" {success,
  // cancelled}, "FacebookPostFinished" {kind, success}).
  void answer();

  bool startsSignIn = true;  // what signIn answers
  Outcome signInOutcome = kSuccess, likeOutcome = kSuccess, postOutcome = kSuccess;
  bool signedIn = false;
  std::string userName = "Sam Social";
  std::vector<std::string> posted;  // the messages posted, in order
  uint32_t signIns = 0, likes = 0;

private:
  static void copyOut(const char* text, char* buffer, uint32_t capacity);
  bool signInQueued = false, likeQueued = false, postQueued = false;
};

