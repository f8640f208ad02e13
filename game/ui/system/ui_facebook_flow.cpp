// The social flow's state machine, its pop-ups and the post it builds.
#include "ui/system/ui_facebook_flow.h"

#include "base/core/kt_log.h"
#include "base/time/kt_time.h"
#include "framework/analytics_events.h"
#include "framework/game_services.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/player.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/dialogs/enter_name_alert.h"
#include "framework/players_system.h"
#include "framework/save/save_system.h"
#include "framework/social/facebook.h"
#include "ui/common/ui_common.h"
#include "ui/framework/ui_popup_post.h"
#include "ui/framework/ui_popup_requester.h"
#include "ui/system/ui_automation.h"
#include "ui/system/ui_social_stand_ins.h"

#include <cstring>

// The position in this list is the post's index: it selects the entry in m_posts and the record in
// the profile's tutorials.posts. Reordering or inserting a name would make saved records refer to
// a different post.
const char* const UiFacebookFlow::kPostNames[kPosts] = {
    "Class D License",         "Class C License",    "Class B License",
    "Class A License",         "Class S License",    "First Vantor Driver Max Level",
    "Additional Vantor Driver Max Level", "Custom Driver Max Level", "Legendary Perk",
    "Boss Beaten",             "Player Level Up"};

namespace {
// Set by the constructor and cleared by the destructor, so instance() returns null when no flow
// has been built.
UiFacebookFlow* g_flow = nullptr;

using Tutorial = ProfileTutorials;

// Accepts a null player, which lets callers pass on leadPlayer()'s result unchecked and test only
// the profile.
PlayerProfile* profileOf(Player* player) { return player != nullptr ? player->profile : nullptr; }

// Without a profile each flag reads as unset, and setTutorialFlag does nothing.
bool tutorialFlag(Player* player, Tutorial::Flag flag) {
  const PlayerProfile* profile = profileOf(player);
  return profile != nullptr && profile->tutorials.get(flag);
}

void setTutorialFlag(Player* player, Tutorial::Flag flag) {
  if (PlayerProfile* profile = profileOf(player)) profile->tutorials.set(flag, true);
}

void saveProfile() {
  if (SaveSystem* saves = SaveSystem::get()) saves->save();
}


// The common UI's clock is preferred. The system clock stands in until that object exists, so post
// times can still be stamped and compared.
int32_t now() {
  const UiCommon* common = UiCommon::instance();
  return common != nullptr ? common->getCurrentTime() : KtTime::getSeconds();
}

// The service's name of the player, at most 16 characters: the text is outside data, so it is
// read into a buffer of its own and terminated whatever the service wrote.
void serviceUserName(char (&out)[17]) {
  char name[17] = {};
  if (Facebook* service = Facebook::get()) service->getName(name, sizeof(name));
  name[sizeof(name) - 1] = '\0';
  // Copies all 17 bytes, terminator and zero padding included, so nothing uninitialised is left in
  // the caller's buffer.
  std::memcpy(out, name, sizeof(out));
}

// Cuts the name at 16 characters. strncpy writes no terminator when the source fills its limit,
// hence the explicit one in the last byte.
void copyName(char (&profileName)[17], const char* name) {
  std::strncpy(profileName, name, sizeof(profileName) - 1);
  profileName[sizeof(profileName) - 1] = '\0';
}

void reportPostOutcome(const char* outcome, int32_t post) {
  KtLog::outputArgs("GAME", "UiFacebookFlow: post %d %s (Facebook)\n", post, outcome);
}
} // namespace

UiFacebookFlow* UiFacebookFlow::instance() { return g_flow; }

// Binds both delegates to this object, so it must not be moved or destroyed while they are
// subscribed; the destructor unsubscribes first for that reason.
UiFacebookFlow::UiFacebookFlow() {
  signInHandler.callback = MessageDelegate::Callback::fromMember(this, &UiFacebookFlow::onSignInFinished);
  postHandler.callback = MessageDelegate::Callback::fromMember(this, &UiFacebookFlow::onPostFinished);
  g_flow = this;
}

UiFacebookFlow::~UiFacebookFlow() {
  unsubscribe();
  // Clears the pointer only if it is still this object's, so destroying an older flow leaves a
  // newer one registered.
  if (g_flow == this) g_flow = nullptr;
}

void UiFacebookFlow::initialise(MessageSystem* bus) {
  UiCallLog::record("social", "initialise");
  m_bus = bus;
  if (bus == nullptr) return;
  if (bus->subscribe("FacebookSignInFinished", &signInHandler) != 0 || bus->subscribe("FacebookPostFinished", &postHandler) != 0)
    KtLog::outputArgs("GAME", "UiFacebookFlow: cannot hear the social service's events\n");
}

void UiFacebookFlow::shutdown() {
  UiCallLog::record("social", "shutdown");
  unsubscribe();
}

// Can be called repeatedly: shutdown() and the destructor both use it, and the second call returns
// early because m_bus is already null. A delegate whose hash is 0 is skipped.
void UiFacebookFlow::unsubscribe() {
  if (m_bus == nullptr) return;
  for (MessageDelegate* handler : {&signInHandler, &postHandler})
    if (handler->hash != 0) m_bus->unsubscribe(handler->hash, handler);
  m_bus = nullptr;
}

// Keeps pointers to the entries, not their values; readInt and readText fetch the value at the
// moment of use. Until this has run there are no prompts, message texts or reward amounts to read.
void UiFacebookFlow::loadGameValues() {
  UiCallLog::record("social", "activate");
  m_linkGems = GameValueDatabase::findValue("tutorials.gemsToAwardOnFBLink");
  m_likeGems = GameValueDatabase::findValue("tutorials.gemsToAwardOnFBLike");
  m_incentiveTag = GameValueDatabase::findValue("ui.base.incentiviseLocTag");
  m_incentiveLikeText = GameValueDatabase::findValue("ui.base.incentiviseLikeString");
  m_incentiveLikeValue = GameValueDatabase::findValue("ui.base.incentiviseLikeValue");
  GameValueCollection posts(GameValueDatabase::instance(), "tutorials.Facebook Posts", "FacebookPost");
  static const char* const kMessageFields[kVariations] = {"message", "message2", "message3", "message4"};
  for (uint32_t i = 0; i < kPosts; ++i) {
    GameValueCollection view = posts.findInstanceByName(kPostNames[i]);
    PostValues& values = m_posts[i];
    values.gems = view.getField("gemsToAwardOnPost");
    values.prompt = view.getField("prompt");
    for (uint32_t v = 0; v < kVariations; ++v) values.messages[v] = view.getField(kMessageFields[v]);
    values.allowRepost = view.getField("allowRepost");
    values.cooldown = view.getField("cooldown");
  }
}

// A missing entry or value reads as 0, so an unknown reward pays nothing and an unknown cooldown
// adds no delay.
int32_t UiFacebookFlow::readInt(const GameValueEntry* entry) {
  return entry != nullptr && entry->value != nullptr ? GameValueInt::read(entry->value, 0) : 0;
}

// Returns an empty string and never null for a missing entry, which lets chooseVariation look at
// the first character directly.
const char* UiFacebookFlow::readText(const GameValueEntry* entry) {
  return entry != nullptr && entry->value != nullptr ? GameValueString::read(entry->value) : "";
}

Player* UiFacebookFlow::leadPlayer() {
  PlayersSystem* players = PlayersSystem::get();
  return players != nullptr ? players->getLeadPlayer() : nullptr;
}

// Ignored unless the flow is idle (state 0), so a running request is never replaced. Nothing is
// shown here; the next update() picks up state 1.
void UiFacebookFlow::startSignIn(uint32_t signInFlags) {
  if (state != 0) return;
  mode = kSignIn, state = 1, result = 0, flags = signInFlags;
}

void UiFacebookFlow::startLike(uint32_t likeFlags) {
  if (state != 0) return;
  mode = kLike, state = 5, result = 0, flags = likeFlags;
}

// Packs up to three name and value pairs for requestPost. A pair with either half null is dropped
// and later ones move up: with the second value null, the first and third land in slots 0 and 1
// and count is 2.
void UiFacebookFlow::startPost(int32_t post, const char* name0, const char* value0, const char* name1, const char* value1,
                               const char* name2, const char* value2, int32_t extra) {
  postExtra = extra;
  Replacement pairs[3];
  int32_t count = 0;
  const char* const names[3] = {name0, name1, name2};
  const char* const texts[3] = {value0, value1, value2};
  for (int32_t i = 0; i < 3; ++i) {
    if (names[i] == nullptr || texts[i] == nullptr) continue;
    pairs[count].name.assign(names[i]);
    pairs[count].value.assign(texts[i]);
    ++count;
  }
  requestPost(post, pairs, count);
}

void UiFacebookFlow::requestPost(int32_t post, const Replacement* list, int32_t count) {
  if (state != 0) return;
  // During an automated run the post is reported as made at once, with no pop-up and no call to
  // the service.
  if (UiAutomation::isRunning()) {
    state = 0, result = kPosted;
    return;
  }
  mode = kPost, state = 8, result = 0, flags = 0;
  const PlayerProfile* profile = profileOf(leadPlayer());
  // The index is checked before it is used on m_posts and the profile's records. A refused request
  // still ends idle with kPosted, so a caller waiting for the flow to finish is not held up.
  if (post < 0 || post >= static_cast<int32_t>(kPosts) || profile == nullptr) {
    KtLog::outputArgs("GAME", "UiFacebookFlow: no post %d to make\n", post);
    state = 0, result = kPosted;
    return;
  }
  const Tutorial::SocialPost& last = profile->tutorials.posts[post];
  const PostValues& values = m_posts[post];
  const bool repostAllowed = values.allowRepost != nullptr && values.allowRepost->value != nullptr &&
                             GameValueBool::read(values.allowRepost->value, false);
  // The cooldown is in minutes and the stamp in seconds: a post made at 1000000 with a cooldown of
  // 30 is due again at 1001800. Widening to 64 bits before multiplying keeps a large cooldown from
  // overflowing.
  const int64_t due = static_cast<int64_t>(last.time) + static_cast<int64_t>(readInt(values.cooldown)) * 60;
  // A post never made goes ahead whatever its settings. One already made needs both allowRepost
  // and an expired cooldown.
  if (last.hasPosted != 0 && !(repostAllowed && now() >= due)) {
    state = 0, result = kPosted;  // made already and not yet to be made again
    return;
  }
  postIndex = post;
  // Reset first, so a request without pairs does not reuse the previous post's.
  replacementCount = 0;
  // The text is built by post() in a later update or button press, when startPost's local array is
  // gone, so the pairs are stored in the flow's own entries. A null list leaves the count at 0,
  // and anything past three is dropped.
  for (int32_t i = 0; list != nullptr && i < count && i < 3; ++i) {
    replacements[i].name.assign(list[i].name.c_str());
    replacements[i].value.assign(list[i].value.c_str());
    replacementCount = i + 1;
  }
}

// The name is settled if it differs from the localised default or if the player has been through
// the name step, which covers someone who kept the default. Without a profile there is nothing to
// ask, so it also returns true.
bool UiFacebookFlow::isPlayerNameSettled() const {
  Player* player = leadPlayer();
  const PlayerProfile* profile = profileOf(player);
  if (profile == nullptr) return true;
  return std::strcmp(profile->driver.playerName, UiCommon::localised("lng_default_player_name")) != 0 ||
         tutorialFlag(player, Tutorial::kHasSetPlayerName);
}

// Runs the one step that the current state calls for. The usual paths are 1, 2, 3, 11, 4 for a
// sign-in, 5, 6, 7, 11 for a like and 8, 9, 10, 11 for a post, each returning to 0. Steps are
// skipped when there is no reward to show or no name to ask for.
void UiFacebookFlow::update() {
  UiCallLog::record("social", "update");
  switch (state) {
  case 1: updateSignIn(); break;
  case 3: updateLinked(); break;
  case 4: updateNameEntered(); break;
  case 5:
    // A like already recorded in the profile finishes here, without calling the service or paying
    // again.
    if (tutorialFlag(leadPlayer(), Tutorial::kHasPlayerLikedOnFacebook)) {
      state = 0, result = kLiked;
    } else {
      // Set before the service is called, because onPostFinished drops an answer to a like in any
      // state but 6.
      state = 6;
      pleaseWait();
      if (Facebook* service = Facebook::get()) service->like();
    }
    break;
  case 7: updateLikeDone(); break;
  case 8: {
    // Set before posting or prompting: onPostFinished accepts a post's answer only in state 9, and
    // the state stays there while the prompt is open.
    state = 9;
    Facebook* service = Facebook::get();
    const PlayerProfile* profile = profileOf(leadPlayer());
    // The prompt is skipped only for a signed-in player who has posted before and still has
    // posting switched on. A first post therefore always asks.
    if (service != nullptr && service->isSignedIn() && hasPostedAny() && profile != nullptr && profile->gameOptions.facebookPosting != 0) {
      post();
    } else {
      showPostPrompt();
    }
    break;
  }
  case 10: updatePostDone(); break;
  default: break;  // 2, 6 and 9 wait for the service, 11 for the reward notice
  }
}

void UiFacebookFlow::updateSignIn() {
  Player* player = leadPlayer();
  Facebook* service = Facebook::get();
  // An open session counts as linked straight away. The flag is set without a reward, and since
  // updateLinked pays only while it is unset, no link reward follows later.
  if (service != nullptr && service->isSignedIn()) {
    setTutorialFlag(player, Tutorial::kHasPlayerLinkedFacebook);
    result = kSignedIn;
    nameStep();
    return;
  }
  state = 2;
  // Clears the outcome of an earlier attempt; the buttons and updateLinked set the final one.
  setLinkOutcome(player, 0);
  if ((flags & kShowLinkPrompt) != 0) {
    showLinkPrompt();
  } else {
    startServiceSignIn();
  }
}

void UiFacebookFlow::startServiceSignIn() {
  pleaseWait();
  Facebook* service = Facebook::get();
  // A sign-in that cannot start sends no finishing event to wait for, so the error is shown here.
  // Clearing waiting lets the please-wait pop-up close, and state stays at 2 so that a retry's
  // answer is still accepted.
  if (service == nullptr || !service->signIn()) {
    waiting = 0;
    showError();
  }
}

// Runs on the update after a successful sign-in. The link reward is paid once per profile, guarded
// by kHasPlayerLinkedFacebook.
void UiFacebookFlow::updateLinked() {
  Player* player = leadPlayer();
  result = kSignedIn;
  if (tutorialFlag(player, Tutorial::kHasPlayerLinkedFacebook)) {
    nameStep();
    return;
  }
  setTutorialFlag(player, Tutorial::kHasPlayerLinkedFacebook);
  AnalyticsEvents::logFacebookLinked(player);
  if ((flags & kNoLinkReward) != 0) {
    saveProfile();
    nameStep();
    return;
  }
  // Outcome 3 must be set before the name step, where updateNameEntered looks for it. payReward
  // parks the flow in state 11, and closing the notice leads on to nameStep.
  setLinkOutcome(player, 3);
  payReward(m_linkGems, 14);
}

// Shows the notice, credits the gems, saves and waits in state 11 for rewardClosedStep. An amount
// of 0 still shows the notice but credits and logs nothing.
void UiFacebookFlow::payReward(const GameValueEntry* gems, uint32_t source) {
  const int32_t amount = readInt(gems);
  const UiPopupButtonCallback closed = UiPopupButtonCallback::fromMember(this, &UiFacebookFlow::rewardClosedStep);
  if (UiPopupRequester* popups = UiPopupRequester::instance()) popups->requestRewardNotice(amount, &closed);
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playSuccess();
  Player* player = leadPlayer();
  // The amount is cast to unsigned below, so a negative one must not get through: -5 would become
  // 4294967291.
  if (PlayerProfile* profile = profileOf(player); profile != nullptr && amount > 0) {
    profile->experience.addResource(4, static_cast<uint32_t>(amount));
    AnalyticsEvents::logCurrencyChange(player, 1, static_cast<float>(amount), -1, source, false);
  }
  saveProfile();
  state = 11;
}

void UiFacebookFlow::updateNameEntered() {
  if (EnterNameAlert::isShowing()) return;
  Player* player = leadPlayer();
  if ((flags & kSinglePlayer) != 0) {
    char serviceName[17];
    serviceUserName(serviceName);
    const PlayerProfile* profile = profileOf(player);
    // A newly linked player who typed a name other than the service's is recorded as outcome 4
    // instead of 3. This has to come before reportLink, which sends the current outcome.
    if (linkOutcome == 3 && profile != nullptr && std::strcmp(profile->driver.playerName, serviceName) != 0)
      setLinkOutcome(player, 4);
    reportLink();
    KtLog::outputArgs("GAME", "UiFacebookFlow: analytics trigger 12\n");
  }
  // Set even if the name was left unchanged, so nameStep does not ask again.
  setTutorialFlag(player, Tutorial::kHasSetPlayerName);
  saveProfile();
  state = 0;
}

void UiFacebookFlow::updateLikeDone() {
  Player* player = leadPlayer();
  result = kLiked;
  if (tutorialFlag(player, Tutorial::kHasPlayerLikedOnFacebook)) {
    state = 0;
    return;
  }
  // A like also marks the account as linked, so a later sign-in does not pay the link reward on
  // top.
  setTutorialFlag(player, Tutorial::kHasPlayerLinkedFacebook);
  setTutorialFlag(player, Tutorial::kHasPlayerLikedOnFacebook);
  payReward(m_likeGems, 15);
}

// Looks at all of the profile's post records, not just the current post's. It decides both whether
// to prompt and whether a reward is due.
bool UiFacebookFlow::hasPostedAny() const {
  const PlayerProfile* profile = profileOf(leadPlayer());
  if (profile == nullptr) return false;
  for (const Tutorial::SocialPost& post : profile->tutorials.posts)
    if (post.hasPosted != 0) return true;
  return false;
}

void UiFacebookFlow::updatePostDone() {
  Player* player = leadPlayer();
  // Must be tested before the record below is marked as posted, or the very first post would look
  // like a repeat and earn nothing. Only that first post, of whatever kind, is rewarded.
  if (!hasPostedAny()) {
    reportPostOutcome("Succeeded", postIndex);
    payReward(m_posts[postIndex].gems, 16);
  } else {
    state = 0;
  }
  setTutorialFlag(player, Tutorial::kHasPlayerLinkedFacebook);
  if (PlayerProfile* profile = profileOf(player)) {
    // The time starts the cooldown that requestPost checks, and the variation is what
    // chooseVariation avoids next time.
    Tutorial::SocialPost& record = profile->tutorials.posts[postIndex];
    record.hasPosted = 1, record.time = now(), record.messageVariation = static_cast<uint32_t>(variation);
  }
  // payReward has saved already, but before this record was written, so a second save is needed to
  // keep it.
  saveProfile();
  result = kPosted;
}

// The last stage of a sign-in, whether it succeeded, failed or was declined. It ends the flow
// unless kOfferName is set, the name is still the default and the name step has not been done.
// Callers must set result and the link outcome first, since both are used here.
void UiFacebookFlow::nameStep() {
  Player* player = leadPlayer();
  PlayerProfile* profile = profileOf(player);
  const char* defaultName = UiCommon::localised("lng_default_player_name");
  if ((flags & kOfferName) == 0 || tutorialFlag(player, Tutorial::kHasSetPlayerName) || profile == nullptr ||
      std::strcmp(profile->driver.playerName, defaultName) != 0) {
    reportLink();
    state = 0;
    return;
  }
  char name[17] = {};
  // A signed-in player is offered the service's name; otherwise the localised default is used, or
  // "Player" if that text is missing.
  if (result == kSignedIn) {
    serviceUserName(name);
  } else {
    const UiCommon* common = UiCommon::instance();
    const char* text = common != nullptr ? common->findLocalisation("lng_default_player_name") : nullptr;
    copyName(name, text != nullptr ? text : "Player");
  }
  // The suggestion goes into the profile before the alert opens, so it becomes the name even if
  // nothing is typed over it.
  copyName(profile->driver.playerName, name);
  EnterNameAlert::showNew();  // OK stores the typed name as the lead player's
  state = 4;
}

// The outcomes in use are 0 at the start, 1 declined, 2 given up after an error, 3 newly linked
// with a reward, and 4 the same but with a name different from the service's.
void UiFacebookFlow::setLinkOutcome(Player* player, int32_t outcome) {
  // the player's session counters stop short of the link's: the flow keeps the outcome itself
  linkOutcome = outcome;
  AnalyticsEvents::setSessionCounter(player, kLinkCounter, outcome);
}

void UiFacebookFlow::reportLink() {
  // the profile's report goes out once, and only after the first race's: until then a later
  // link may still report
  if (Player* lead = UiCommon::getLeadPlayer(); lead != nullptr && lead->profile != nullptr) {
    lead->profile->analytics.linkResult = linkOutcome;
    AnalyticsEvents::reportTutorialStep(lead, AnalyticsEvents::kFacebookLogin);
  }
  // Limits only the log line to once per flow object; the profile's linkResult above is updated on
  // each call.
  if (m_linkReported) return;
  m_linkReported = true;
  KtLog::outputArgs("GAME", "UiFacebookFlow: link outcome %d\n", linkOutcome);
}

// The waiting flag does two jobs: it stops a second pop-up from being posted while one is up, and
// clearing it tells the open one to close through pleaseWaitUpdate.
void UiFacebookFlow::pleaseWait() {
  if (waiting != 0) return;
  waiting = 1;
  const UiPopupUpdateCallback update = UiPopupUpdateCallback::fromMember(this, &UiFacebookFlow::pleaseWaitUpdate);
  UiPopupPost popup(0, "lng_facebook_please_wait", &update, 1, 0, 0, 0);
}

void UiFacebookFlow::pleaseWaitUpdate(float, UiPopupUpdateAnswer* answer) {
  if (answer != nullptr && waiting == 0) answer->close = 1;
}

// Leaves state at 2, 6 or 9, where the service's answer is expected, so retryStep can simply
// repeat the call. continueStep is what gives up.
void UiFacebookFlow::showError() {
  UiPopupPost popup(1, "lng_system_facebook_error", nullptr, 2, 0, 0);
  popup.button(0, 0, "lng_system_retry", step(this, &UiFacebookFlow::retryStep));
  popup.button(1, 5, "lng_continue", step(this, &UiFacebookFlow::continueStep), true);
}

// Both variants lead to the same two steps; they differ in body text and in the label of the
// second button, which in multiplayer points to entering a name.
void UiFacebookFlow::showLinkPrompt() {
  const bool singlePlayer = (flags & kSinglePlayer) != 0;
  UiPopupPost popup(10, singlePlayer ? "lng_facebook_link_body" : "lng_facebook_link_body_mp", nullptr, singlePlayer ? 1 : 3, 0, 1);
  popup.button(0, 10, "lng_sign_in", step(this, &UiFacebookFlow::signInStep), true, 1);
  if (singlePlayer) {
    popup.flags(0x40);
    const PlayerProfile* profile = profileOf(leadPlayer());
    // The number shown is resource 0, plus one if superLicense is set: 4 with it gives 5. Without
    // a profile it is 0.
    popup.request.payloadIndex =
        profile != nullptr ? static_cast<int32_t>(profile->experience.getResource(0)) + (profile->experience.superLicense != 0 ? 1 : 0) : 0;
    popup.button(1, 6, "lng_continue", step(this, &UiFacebookFlow::declineStep));
  } else {
    popup.button(1, 6, "lng_fe_enter_name", step(this, &UiFacebookFlow::declineStep));
  }
}

void UiFacebookFlow::showPostPrompt() {
  UiPopupPost popup(10, readText(m_posts[postIndex].prompt), nullptr, 1, 0, 0);
  popup.button(0, 6, "lng_no_thanks", step(this, &UiFacebookFlow::postDeclinedStep));
  popup.button(1, 5, "lng_yes", step(this, &UiFacebookFlow::postAgreedStep), true, hasPostedAny() ? 0 : 1);
}

// Repeats the service call for the current mode without touching state. For a post this runs
// chooseVariation again, so the retry may carry a different message.
void UiFacebookFlow::retryStep(UiPopupButtonAnswer* answer) {
  if (answer != nullptr) answer->close = 1;
  switch (mode) {
  case kSignIn: startServiceSignIn(); break;
  case kLike:
    pleaseWait();
    if (Facebook* service = Facebook::get()) service->like();
    break;
  case kPost: post(); break;
  default: break;
  }
}

void UiFacebookFlow::continueStep(UiPopupButtonAnswer* answer) {
  if (answer != nullptr) answer->close = 1;
  switch (mode) {
  // A failed sign-in still goes through nameStep, so the player can be asked for a name; a failed
  // like or post ends at once.
  case kSignIn:
    setLinkOutcome(leadPlayer(), 2);
    result = kSignInFailed;
    nameStep();
    break;
  case kLike: state = 0, result = kLikeFailed; break;
  case kPost:
    reportPostOutcome("Failed", postIndex);
    state = 0, result = kPostFailed;
    break;
  default: state = 0; break;
  }
}

void UiFacebookFlow::signInStep(UiPopupButtonAnswer* answer) {
  startServiceSignIn();
  if (answer != nullptr) answer->close = 1;
}

// Switches posting off as well, so the next post asks first. Outcome and result are set before
// nameStep, which may report the one and picks the suggested name by the other.
void UiFacebookFlow::declineStep(UiPopupButtonAnswer* answer) {
  Player* player = leadPlayer();
  setLinkOutcome(player, 1);
  if (PlayerProfile* profile = profileOf(player)) profile->gameOptions.facebookPosting = 0;
  result = kLinkDeclined;
  nameStep();
  if (answer != nullptr) answer->close = 1;
}

// After a sign-in the name may still have to be asked for; a like or a post is finished once its
// notice closes.
void UiFacebookFlow::rewardClosedStep(UiPopupButtonAnswer*) {
  if (mode == kSignIn) {
    nameStep();
  } else {
    state = 0;
  }
}

// Besides ending this post, it turns posting off, which makes update() prompt again for the next
// one.
void UiFacebookFlow::postDeclinedStep(UiPopupButtonAnswer* answer) {
  if (PlayerProfile* profile = profileOf(leadPlayer())) profile->gameOptions.facebookPosting = 0;
  reportPostOutcome("Declined", postIndex);
  state = 0, result = kPostDeclined;
  if (answer != nullptr) answer->close = 1;
}

// Turning posting on lets later posts go out without the prompt, once one has succeeded and while
// the player is signed in.
void UiFacebookFlow::postAgreedStep(UiPopupButtonAnswer* answer) {
  if (PlayerProfile* profile = profileOf(leadPlayer())) profile->gameOptions.facebookPosting = 1;
  post();
  if (answer != nullptr) answer->close = 1;
}

void UiFacebookFlow::onSignInFinished(MessageRecord* record) {
  // An event that arrives when no sign-in is awaited is dropped, so it cannot restart a finished
  // flow.
  if (state != 2 || record == nullptr) return;
  waiting = 0;
  // {success, cancelled}; a record too short for them counts as a failure
  const uint8_t* payload = reinterpret_cast<const uint8_t*>(record + 1);
  // The two payload bytes follow the header directly, and their presence is checked before they
  // are read. {1, 0} succeeds, while {0, 0} and {1, 1} both show the error.
  const bool complete = record->size >= sizeof(MessageRecord) + 2;
  if (!complete || payload[1] != 0 || payload[0] == 0) {
    showError();
    return;
  }
  // Only the state changes here; the reward and the save are left to updateLinked on the next
  // update().
  state = 3;
  if (!tutorialFlag(leadPlayer(), Tutorial::kHasPlayerLinkedFacebook)) KtLog::outputArgs("GAME", "UiFacebookFlow: account linked\n");
}

// Serves likes and posts alike, since both are answered by the same event; mode and state tell
// them apart.
void UiFacebookFlow::onPostFinished(MessageRecord* record) {
  // only the answer the flow waits for: a stray one must not pay a reward
  const bool awaited = (mode == kLike && state == 6) || (mode == kPost && state == 9);
  if (!awaited || record == nullptr) return;
  waiting = 0;
  // {u32 kind, success}
  const uint8_t* payload = reinterpret_cast<const uint8_t*>(record + 1);
  // The kind fills bytes 0 to 3, so success is byte 4 and the payload needs at least 5 bytes. A
  // shorter one counts as a failure.
  const bool success = record->size >= sizeof(MessageRecord) + 5 && payload[4] != 0;
  if (mode == kPost) AnalyticsEvents::logShare(leadPlayer(), success ? "Success" : "Failed", postIndex, "Facebook");
  if (!success) {
    showError();
    return;
  }
  if (!tutorialFlag(leadPlayer(), Tutorial::kHasPlayerLinkedFacebook)) KtLog::outputArgs("GAME", "UiFacebookFlow: account linked\n");
  state = mode == kLike ? 7 : 10;
}

// Picks a random message that has text and is not the one used last time. With texts in 0, 1 and 3
// and 1 used last, the candidates are 0 and 3.
void UiFacebookFlow::chooseVariation() {
  const PlayerProfile* profile = profileOf(leadPlayer());
  const Tutorial::SocialPost* saved = profile != nullptr ? &profile->tutorials.posts[postIndex] : nullptr;
  const uint32_t last = saved != nullptr && saved->hasPosted != 0 ? saved->messageVariation : kNoVariation;
  int32_t candidates[kVariations];
  int32_t count = 0;
  for (uint32_t v = 0; v < kVariations; ++v)
    if (v != last && readText(m_posts[postIndex].messages[v])[0] != '\0') candidates[count++] = static_cast<int32_t>(v);
  if (count > 0) {
    UiCommon* common = UiCommon::instance();
    variation = candidates[common != nullptr ? common->random.rangeInt(0, count) : 0];
  } else {
    // Reached when the last message is the only one with text, which is then repeated, or when
    // there is none at all. The range check matters because the saved number is used as an index
    // into messages.
    variation = last != kNoVariation && last < kVariations ? static_cast<int32_t>(last) : 0;
  }
}

// Builds the feed entry and hands it to the service; the answer comes back through onPostFinished.
// The message is a localisation tag that is translated first, so the replacements work on the
// localised text.
void UiFacebookFlow::post() {
  chooseVariation();
  FacebookFeedPost record;
  record.message.assign(UiCommon::localised(readText(m_posts[postIndex].messages[variation])));
  // The pairs are applied in order to the same text, so a later name that occurs in an earlier
  // value is replaced there too.
  for (int32_t i = 0; i < replacementCount; ++i)
    if (record.message.replaceAll(replacements[i].name.c_str(), replacements[i].value.c_str()) != 0)
      KtLog::outputArgs("GAME", "UiFacebookFlow: the post's message is cut at %u characters\n", 1023u);
  record.link.assign(UiCommon::localised("lng_facebook_post_link_url"));
  record.name.assign(UiCommon::localised("lng_facebook_post_link_name"));
  record.description.assign(UiCommon::localised("lng_facebook_post_link_description"));
  record.hasLink = 1;
  pleaseWait();
  if (Facebook* service = Facebook::get()) service->post(record);
}
