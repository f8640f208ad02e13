// UiFacebookFlow: signing the player in to the social network (a gem reward for the first link,
// the network's name offered as the player's), liking the game's page (a reward the first time)
// and posting an achievement (a prompt, a chosen message variation, a reward for the first post
// ever). It drives the service through its operations and its two finished events, and the
// player through pop-ups.
#pragma once

#include "base/core/kt_string_ref.h"
#include "framework/message_system.h"
#include "ui/framework/ui_requests.h"

#include <cstdint>

struct GameValueEntry;
class Player;

class UiFacebookFlow {
public:
  enum Mode : int32_t { kNoMode = 0, kSignIn = 1, kLike = 2, kPost = 3 };
  enum Result : int32_t {
    kSignedIn = 1, kSignInFailed = 2, kLinkDeclined = 3, kLiked = 4, kLikeFailed = 5, kPosted = 6, kPostFailed = 7,
    kPostDeclined = 8
  };
  enum Flags : uint32_t { kShowLinkPrompt = 0x1, kSinglePlayer = 0x2, kOfferName = 0x4, kNoLinkReward = 0x8 };
  static constexpr uint32_t kPosts = 11;
  static constexpr uint32_t kVariations = 4;
  static constexpr uint32_t kReplacements = 4;
  static constexpr uint32_t kNoVariation = 4;
  static constexpr uint32_t kLinkCounter = 13;  // the session counter of the link outcome
  static const char* const kPostNames[kPosts];

  struct Replacement {
    KtFixedString<64> name;
    KtFixedString<1024> value;
  };

  // Null before construction and after destruction.
  static UiFacebookFlow* instance();
  UiFacebookFlow();
  ~UiFacebookFlow();
  UiFacebookFlow(const UiFacebookFlow&) = delete;
  UiFacebookFlow& operator=(const UiFacebookFlow&) = delete;
  // Subscribes (and unsubscribes) the two finished events on bus.
  void initialise(MessageSystem* bus);
  void shutdown();
  // The rewards, the posts' prompts, messages, reposting and cooldowns.
  void loadGameValues();
  // The like reward as the main menu advertises it: the caption key, its text and its gems
  // ("" and 0 when the values are missing).
  const char* getIncentiveTag() const { return readText(m_incentiveTag); }
  const char* getIncentiveLikeText() const { return readText(m_incentiveLikeText); }
  int32_t getIncentiveLikeValue() const { return readInt(m_incentiveLikeValue); }

  // Ignored while an operation runs.
  void startSignIn(uint32_t signInFlags);
  void startLike(uint32_t likeFlags);
  // Up to three (placeholder, value) pairs; a pair counts only with both texts.
  void startPost(int32_t post, const char* name0, const char* value0, const char* name1, const char* value1, const char* name2,
                 const char* value2, int32_t extra);
  // Refused (result 6 at once) while automation runs, or when the post was made before and may
  // not be made again yet.
  void requestPost(int32_t post, const Replacement* list, int32_t count);
  bool isPlayerNameSettled() const;
  bool isBusy() const { return state != 0; }
  void update();

  int32_t mode = kNoMode;
  int32_t state = 0;
  int32_t result = 0;
  uint32_t flags = 0;
  uint8_t waiting = 0;
  MessageDelegate signInHandler;
  MessageDelegate postHandler;
  int32_t postIndex = 0;
  int32_t variation = 0;
  Replacement replacements[kReplacements];
  int32_t replacementCount = 0;
  int32_t postExtra = 0;
  int32_t linkOutcome = 0;  // 0 started, 1 declined, 2 failed and continued, 3 linked, 4 linked and renamed

  // ----- pop-up and event steps -----
  void onSignInFinished(MessageRecord* record);
  void onPostFinished(MessageRecord* record);
  void pleaseWaitUpdate(float dt, UiPopupUpdateAnswer* answer);
  void retryStep(UiPopupButtonAnswer* answer);
  void continueStep(UiPopupButtonAnswer* answer);
  void signInStep(UiPopupButtonAnswer* answer);
  void declineStep(UiPopupButtonAnswer* answer);
  void rewardClosedStep(UiPopupButtonAnswer* answer);
  void postDeclinedStep(UiPopupButtonAnswer* answer);
  void postAgreedStep(UiPopupButtonAnswer* answer);

private:
  struct PostValues {
    const GameValueEntry* gems = nullptr;
    const GameValueEntry* prompt = nullptr;
    const GameValueEntry* messages[kVariations] = {};
    const GameValueEntry* allowRepost = nullptr;
    const GameValueEntry* cooldown = nullptr;
  };

  void unsubscribe();
  void setLinkOutcome(Player* player, int32_t outcome);
  void updateSignIn();
  void updateLinked();
  void updateNameEntered();
  void updateLikeDone();
  void updatePostDone();
  void nameStep();
  void post();
  void chooseVariation();
  void startServiceSignIn();
  void pleaseWait();
  void showError();
  void showLinkPrompt();
  void showPostPrompt();
  void payReward(const GameValueEntry* gems, uint32_t source);
  void reportLink();
  bool hasPostedAny() const;
  static Player* leadPlayer();
  static int32_t readInt(const GameValueEntry* entry);
  static const char* readText(const GameValueEntry* entry);

  MessageSystem* m_bus = nullptr;
  const GameValueEntry* m_linkGems = nullptr;
  const GameValueEntry* m_likeGems = nullptr;
  const GameValueEntry* m_incentiveTag = nullptr;
  const GameValueEntry* m_incentiveLikeText = nullptr;
  const GameValueEntry* m_incentiveLikeValue = nullptr;
  PostValues m_posts[kPosts];
  bool m_linkReported = false;
};
