// The social flow over the scripted service: reposting and its cooldown, the message variation,
// the rewards paid once, the error pop-up's retry and continue, and the service's user name.
#include "ui/system/ui_facebook_flow.h"

#include "framework/analytics/kova_promo.h"
#include "ui/dialogs/enter_name_alert.h"
#include "ui/framework/ui_service_bridges.h"
#include "ui/system/ui_automation.h"
#include "ui/system/ui_social_stand_ins.h"
#include "support/kt_capture_log.h"
#include "ui_test_world.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Used as the post number in startPost, as the slot of the post's data row and as the index of its
// record in profile.tutorials.posts.
constexpr int32_t kLevelUp = 10;  // "Player Level Up"

// Drives the flow by hand: a test starts an action, steps frames, presses pop-up buttons, then
// reads state and result. State 0 is idle; an accepted action holds another state until it ends,
// with its outcome left in result.
class UiSocial : public UiTestWorld {
protected:
  void SetUp() override {
    UiTestWorld::SetUp();
    set("tutorials.gemsToAwardOnFBLink", "10", GameValueCode::kInt);
    set("tutorials.gemsToAwardOnFBLike", "7", GameValueCode::kInt);
    set("ui.base.incentiviseLocTag", "lng_like_reward");
    set("ui.base.incentiviseLikeValue", "25", GameValueCode::kInt);
    std::vector<std::string> names(UiFacebookFlow::kPostNames, UiFacebookFlow::kPostNames + UiFacebookFlow::kPosts);
    collection("tutorials.Facebook Posts", "FacebookPost", names);
    // Two slots differ on purpose. Slot 0 has an empty message2, so it has one variation to choose
    // from, and slot 1 forbids reposting. Tests that name posts 0 and 1 depend on this.
    for (int slot = 0; slot < static_cast<int>(UiFacebookFlow::kPosts); ++slot) {
      const std::string row = instance("tutorials.Facebook Posts", "FacebookPost", slot);
      set(row + ".gemsToAwardOnPost", "5", GameValueCode::kInt);
      set(row + ".prompt", "lng_post_prompt");
      set(row + ".message", "lng_post_a");
      set(row + ".message2", slot == 0 ? "" : "lng_post_b");
      set(row + ".allowRepost", slot == 1 ? "false" : "true", GameValueCode::kBool);
      set(row + ".cooldown", "60", GameValueCode::kInt);
    }
    // The rows are set first, then built, and the flow loads its values last. A value set after
    // loadGameValues() would not be in what the flow has already read.
    build();
    // [LEVEL] is the key the tests hand to startPost with its value, so the pair "[LEVEL]", "12"
    // turns this text into "Level 12 reached".
    texts.texts["lng_post_a"] = "Level [LEVEL] reached";
    texts.texts["lng_post_b"] = "Now at level [LEVEL]";
    texts.texts["lng_default_player_name"] = "Player";
    copyName("Player");
    flow.initialise(&bus);
    flow.loadGameValues();
  }
  void TearDown() override {
    flow.shutdown();
    // The alert is reached through a static, not through the fixture, so one left open by a test
    // that stopped early is cancelled here.
    if (EnterNameAlert* alert = EnterNameAlert::current()) alert->alertViewDidDismissWithButtonIndex(EnterNameAlert::kCancelButton);
    UiTestWorld::TearDown();
  }
  void copyName(const char* name) { std::snprintf(profile.driver.playerName, sizeof(profile.driver.playerName), "%s", name); }
  // One frame: the flow, the service's answers, op_popup.
  void frame() {
    // The order sets how many frames a test must step. A service call made inside update() is
    // answered in the same frame, while one made by a button press between frames waits for the
    // answer() of the next.
    flow.update();
    service.answer();
    popups.update(0.016f);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // Tests compare this with exact totals, which works because the balance starts at 0.
  uint32_t gems() const { return profile.experience.getResource(4); }
  // Fakes an earlier post by writing its record directly. The record's time is in seconds, so 59
  // minutes ago is s_now - 3540. The index is not checked: post must be a real slot.
  void posted(int32_t post, int32_t minutesAgo, uint32_t variation = 0) {
    ProfileTutorials::SocialPost& record = profile.tutorials.posts[post];
    record.hasPosted = 1, record.time = s_now - minutesAgo * 60, record.messageVariation = variation;
  }

  ScriptedFacebook service;
  // Declared after the service, so it is destroyed before it.
  UiFacebookFlow flow;
};

// The cooldown of 60 counts minutes and its end is inclusive: 59 minutes is refused, 60 accepted.
// Post 1 is refused even after 600 minutes because its row forbids reposting.
TEST_F(UiSocial, ARepostWaitsForItsCooldown) {
  struct Case {
    const char* name;
    int32_t post;
    int32_t minutesAgo;  // -1: never posted
    bool accepted;
  } cases[] = {{"59 minutes after", kLevelUp, 59, false},
               {"60 minutes after", kLevelUp, 60, true},
               {"never posted", kLevelUp, -1, true},
               {"no reposting", 1, 600, false},
               {"not a post", 11, -1, false},
               {"below the posts", -1, -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases with posts 11 and -1 carry -1 minutes, which also keeps them from indexing the
    // records out of range.
    if (c.minutesAgo >= 0) posted(c.post, c.minutesAgo);
    // The third pair has a value but no key and the second has neither, so one replacement out of
    // three is counted.
    flow.startPost(c.post, "[LEVEL]", "12", nullptr, nullptr, nullptr, "x", 0);
    EXPECT_EQ(flow.state, c.accepted ? 8 : 0);
    // A refused post ends with kPosted, the same result as a sent one, so a caller cannot tell
    // from the result alone whether anything went out.
    EXPECT_EQ(flow.result, c.accepted ? 0 : UiFacebookFlow::kPosted);
    if (c.accepted) {
      EXPECT_EQ(flow.replacementCount, 1) << "a pair counts only with both texts";
    }
    // Accepted cases stop at the prompt's state, so the flow is put back to idle by hand and the
    // records are cleared before the next case.
    flow.state = 0;
    for (ProfileTutorials::SocialPost& record : profile.tutorials.posts) record = ProfileTutorials::SocialPost();
  }
}

TEST_F(UiSocial, TheVariationAvoidsTheLastOneWhileThereIsAnother) {
  struct Case {
    int32_t post;
    uint32_t last;
    int32_t expected;
    const char* message;
  } cases[] = {{kLevelUp, 1, 0, "Level 12 reached"}, {kLevelUp, 0, 1, "Now at level 12"}, {0, 0, 0, "Level 12 reached"}};
  for (const Case& c : cases) {
    // Repeated so that a choice which avoids the last message just some of the time would show up.
    for (int round = 0; round < 8; ++round) {
      SCOPED_TRACE(std::to_string(c.post) + " after " + std::to_string(c.last));
      // 120 minutes is past the 60 minute cooldown, so the record affects the choice of message
      // and not whether the post is accepted.
      posted(c.post, 120, c.last);
      service.posted.clear();
      flow.startPost(c.post, "[LEVEL]", "12", nullptr, nullptr, nullptr, nullptr, 0);
      frame();
      ASSERT_STREQ(shown().textKey, "lng_post_prompt");
      ASSERT_TRUE(popups.press(1));  // yes
      EXPECT_EQ(flow.variation, c.expected);
      ASSERT_EQ(service.posted.size(), 1u);
      EXPECT_EQ(service.posted[0], c.message);
      frames(2);
      EXPECT_EQ(flow.state, 0);
      EXPECT_EQ(flow.result, UiFacebookFlow::kPosted);
      // The variation sent is stored in the record, where the next post reads it as the one to
      // avoid.
      EXPECT_EQ(profile.tutorials.posts[c.post].messageVariation, static_cast<uint32_t>(c.expected));
    }
  }
}

TEST_F(UiSocial, SigningInPaysForTheFirstLinkUnlessFlagsSayNot) {
  flow.startSignIn(UiFacebookFlow::kNoLinkReward);
  frames(3);
  EXPECT_EQ(flow.state, 0);
  EXPECT_EQ(flow.result, UiFacebookFlow::kSignedIn);
  EXPECT_TRUE(profile.tutorials.get(ProfileTutorials::kHasPlayerLinkedFacebook));
  EXPECT_EQ(gems(), 0u) << "flags 8: nothing for linking";

  // The first sign-in recorded the link although it paid nothing. Without clearing that flag, the
  // next sign-in would not count as a first link and would pay nothing either.
  profile.tutorials.set(ProfileTutorials::kHasPlayerLinkedFacebook, false);
  service.signedIn = false;
  flow.startSignIn(0);
  frames(3);
  EXPECT_EQ(flow.state, 11) << "the reward notice is up";
  // The gems are in the profile while the notice is still up; pressing its button just returns the
  // flow to idle.
  EXPECT_EQ(gems(), 10u);
  EXPECT_EQ(flow.linkOutcome, 3);
  EXPECT_EQ(cuesPlayed(342), 1);
  ASSERT_TRUE(popups.press(0));
  EXPECT_EQ(flow.state, 0);
  // signed in and linked already: no second reward
  flow.startSignIn(0);
  frames(3);
  EXPECT_EQ(gems(), 10u);
  EXPECT_EQ(flow.result, UiFacebookFlow::kSignedIn);
}

// The like reward the main menu advertises is read with the flow's values; a missing one is empty.
TEST_F(UiSocial, TheLikeIncentiveIsLoadedWithTheFlowsValues) {
  EXPECT_STREQ(flow.getIncentiveTag(), "lng_like_reward");
  EXPECT_EQ(flow.getIncentiveLikeValue(), 25);
  EXPECT_STREQ(flow.getIncentiveLikeText(), "") << "not in the data";
}

TEST_F(UiSocial, TheFirstLinkAndEachFinishedPostAreReported) {
  KtCaptureLog log;
  const auto reported = [&](const char* event) {
    int n = 0;
    // rfind with position 0 matches at the start of the line only, so an event name further along
    // a line is not counted.
    for (const KtLogLine& line : log.lines()) n += line.text.rfind(std::string("Analytics: ") + event, 0) == 0 ? 1 : 0;
    return n;
  };
  flow.startSignIn(0);
  frames(3);
  ASSERT_TRUE(popups.press(0));
  flow.startSignIn(0);
  frames(3);
  EXPECT_EQ(reported("SOCIAL_LinkedFacebook"), 1) << "linked once, signed in twice";
  flow.startPost(kLevelUp, "[LEVEL]", "12", nullptr, nullptr, nullptr, nullptr, 0);
  frame();
  ASSERT_TRUE(popups.press(1));
  frames(2);
  ASSERT_EQ(reported("SOCIAL_Share1"), 1) << log.text();
  EXPECT_TRUE(log.contains("SharedContent^Player Level Up^")) << log.text();
  EXPECT_TRUE(log.contains("Status^Success^")) << log.text();
  EXPECT_TRUE(log.contains("SocialNetwork^Facebook^")) << log.text();
}

TEST_F(UiSocial, ALikeWhenAlreadyLikedEndsAtOnce) {
  profile.tutorials.set(ProfileTutorials::kHasPlayerLikedOnFacebook, true);
  flow.startLike(0);
  // Steps the flow without service.answer(), so the result here cannot come from a service reply.
  flow.update();
  EXPECT_EQ(flow.state, 0);
  EXPECT_EQ(flow.result, UiFacebookFlow::kLiked);
  EXPECT_TRUE(popups.received.empty()) << "no pop-up";
  EXPECT_EQ(service.likes, 0u);
}

TEST_F(UiSocial, EachRewardIsPaidOncePerAccount) {
  flow.startLike(0);
  frames(3);
  // The like pays its 7 gems alone. The link is recorded on the way, but its 10 gems are not
  // added.
  EXPECT_EQ(gems(), 7u);
  EXPECT_TRUE(profile.tutorials.get(ProfileTutorials::kHasPlayerLinkedFacebook));
  ASSERT_TRUE(popups.press(0));
  EXPECT_EQ(flow.state, 0);
  flow.startLike(0);
  frames(3);
  EXPECT_EQ(gems(), 7u) << "liked already";

  profile.gameOptions.facebookPosting = 1;
  flow.startPost(kLevelUp, "[LEVEL]", "3", nullptr, nullptr, nullptr, nullptr, 0);
  frame();
  ASSERT_TRUE(popups.press(1));
  frames(2);
  // 7 for the like plus 5 for the post.
  EXPECT_EQ(gems(), 12u) << "the first post ever";
  ASSERT_TRUE(popups.press(0));
  service.signedIn = true;
  // Post 3 has no record of its own yet, but the post reward belongs to the first post of any
  // kind, so the total stays at 12.
  flow.startPost(3, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  frames(3);
  EXPECT_EQ(flow.state, 0) << "signed in, posting agreed and posted before: no prompt";
  EXPECT_EQ(flow.result, UiFacebookFlow::kPosted);
  EXPECT_EQ(gems(), 12u);
  EXPECT_EQ(profile.tutorials.posts[3].hasPosted, 1);
}

// Each case scripts one failure, starts the action, and counts the matching service calls to prove
// that retry really asks again. Continue must then end the flow with that action's own failure
// result and no gems.
TEST_F(UiSocial, FailuresOfferRetryAndContinue) {
  struct Case {
    const char* name;
    std::function<void()> script;
    std::function<void()> start;
    std::function<uint32_t()> calls;
    int32_t continued;
  } cases[] = {
      {"sign-in cancelled", [&] { service.signInOutcome = ScriptedFacebook::kCancel; }, [&] { flow.startSignIn(0); },
       [&] { return service.signIns; }, UiFacebookFlow::kSignInFailed},
      {"sign-in failed", [&] { service.signInOutcome = ScriptedFacebook::kFailure; }, [&] { flow.startSignIn(0); },
       [&] { return service.signIns; }, UiFacebookFlow::kSignInFailed},
      {"sign-in not started", [&] { service.startsSignIn = false; }, [&] { flow.startSignIn(0); },
       [&] { return service.signIns; }, UiFacebookFlow::kSignInFailed},
      {"like failed", [&] { service.likeOutcome = ScriptedFacebook::kFailure; }, [&] { flow.startLike(0); },
       [&] { return service.likes; }, UiFacebookFlow::kLikeFailed},
      {"post failed", [&] { service.postOutcome = ScriptedFacebook::kFailure, profile.gameOptions.facebookPosting = 1; },
       [&] {
         flow.startPost(kLevelUp, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
         frame();
         // An ASSERT inside a lambda returns from the lambda, not from the test, so the loop goes
         // on to its own checks.
         ASSERT_TRUE(popups.press(1));
       },
       [&] { return static_cast<uint32_t>(service.posted.size()); }, UiFacebookFlow::kPostFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes what the previous case scripted, so that one failure is in force at a time.
    service.startsSignIn = true, service.signedIn = false;
    service.signInOutcome = service.likeOutcome = service.postOutcome = ScriptedFacebook::kSuccess;
    popups.queue.clear();
    c.script();
    c.start();
    frames(3);
    ASSERT_STREQ(shown().textKey, "lng_system_facebook_error");
    // Read before the press, since retry may call the service straight from the button. The
    // scripted failure still holds, so the same error comes back after it.
    const uint32_t before = c.calls();
    ASSERT_TRUE(popups.press(0));  // retry
    frames(3);
    EXPECT_EQ(c.calls(), before + 1) << "retry repeats the service call";
    ASSERT_STREQ(shown().textKey, "lng_system_facebook_error");
    ASSERT_TRUE(popups.press(1));  // continue
    frames(2);
    EXPECT_EQ(flow.state, 0);
    EXPECT_EQ(flow.result, c.continued);
    EXPECT_EQ(gems(), 0u);
    EXPECT_EQ(popups.shown(), nullptr) << "the please-wait pop-up closed too";
  }
}

TEST_F(UiSocial, TheServicesUserNameIsCutToSixteenCharacters) {
  service.userName = "Alexandria Montgomery-Smythe";
  // The link reward is turned off so that its notice does not come up and the flow stops at the
  // name alert.
  flow.startSignIn(UiFacebookFlow::kOfferName | UiFacebookFlow::kNoLinkReward);
  frames(3);
  ASSERT_EQ(flow.state, 4) << "the name-entry alert is open";
  EXPECT_TRUE(EnterNameAlert::isShowing());
  // The service's name is already in the profile, cut to 16 characters, before the player confirms
  // anything.
  EXPECT_STREQ(profile.driver.playerName, "Alexandria Montg");
  // the player clears the field and types a longer name: the field stops at 16 characters
  EnterNameAlert* alert = EnterNameAlert::current();
  ASSERT_NE(alert, nullptr);
  ASSERT_TRUE(alert->textFieldShouldChangeCharactersInRange(0, static_cast<uint32_t>(alert->fieldText().size()), ""));
  // Each character is inserted at the current end of the field. Once 16 are in, the text stops
  // growing, so the later ones change nothing and "A much longer na" remains.
  for (const char* c = "A much longer name than the profile takes"; *c != 0; ++c) {
    const char one[2] = {*c, 0};
    (void)alert->textFieldShouldChangeCharactersInRange(static_cast<uint32_t>(alert->fieldText().size()), 0, one);
  }
  alert->alertViewDidDismissWithButtonIndex(EnterNameAlert::kOkButton);
  frame();
  EXPECT_EQ(flow.state, 0);
  EXPECT_STREQ(profile.driver.playerName, "A much longer na");
  EXPECT_TRUE(profile.tutorials.get(ProfileTutorials::kHasSetPlayerName));
  EXPECT_TRUE(flow.isPlayerNameSettled());
}

TEST_F(UiSocial, PostsAreRefusedWhileTheAutomationPlays) {
  UiAutomation::s_running = true;
  flow.startPost(kLevelUp, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  // The flag is static and shared by all tests, so it is put back before the checks. The refusal
  // has already happened inside startPost.
  UiAutomation::s_running = false;
  EXPECT_EQ(flow.state, 0);
  EXPECT_EQ(flow.result, UiFacebookFlow::kPosted);
  EXPECT_TRUE(popups.received.empty());
}

TEST_F(UiSocial, AMarketingLikeLinkStartsTheLikeUnlessTheFlowIsBusy) {
  UiPromoPlacements::installShopHooks(true);
  ASSERT_NE(KovaPromoBridge::shopHooks(), nullptr);
  KovaPromoBridge::shopHooks()->facebookLike();
  // The hook starts the like at once, before a frame is stepped.
  EXPECT_EQ(flow.mode, UiFacebookFlow::kLike);
  frames(3);
  EXPECT_EQ(gems(), 7u) << "the like is paid as the menu's own";
  ASSERT_TRUE(popups.press(0));
  ASSERT_EQ(flow.state, 0);
  flow.startSignIn(0);
  // The sign-in has just started and no frame has run, so the flow is busy and the like is
  // dropped.
  KovaPromoBridge::shopHooks()->facebookLike();
  EXPECT_EQ(flow.mode, UiFacebookFlow::kSignIn) << "the sign-in under way is kept";
  UiPromoPlacements::installShopHooks(false);
}

} // namespace
