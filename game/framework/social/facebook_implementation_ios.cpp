// The social-network service's interface, events and worker steps.
#include "facebook_implementation_ios.h"

#include "framework/analytics_events.h"
#include "framework/game_module.h"
#include "framework/game_render_module.h"
#include "framework/message_system.h"

#include "base/app/kt_application_module.h"
#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string.h"

#include <cstring>

// Runs sign-in, feed posts and a like as a state machine that moves at most one step per rendered
// frame. Calls from the game set requests under the lock; workerStep picks them up when idle,
// starts one platform operation and polls it on later frames. Finished work raises one-shot flags
// and finishedPostKind, which update copies and clears under the lock before it posts them to the
// message bus. initialiseWith has to come first, as it sets the first step, and the render module
// calls workerStep only after an update has registered it.
KT_DEFINE_TYPE(FacebookImplementationIOS, "FacebookIOS", &GameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(FacebookImplementationDummy, "FacebookDummy", &GameSubsystem::s_typeInfo);

namespace {
Facebook* g_facebook = nullptr;

// The order carries meaning: workerStep reads the wrapper's result for steps from kAwaitEmail (4)
// up, except kSend (7). A new step that waits for an answer belongs after kAskEmail; one that does
// not wait belongs before kAwaitEmail or has to be excluded there as kSend is. The value 0, held
// before initialiseWith, matches no step.
enum Step : uint32_t {
  kMakeWrapper = 1, kIdle, kAskEmail, kAwaitEmail, kAwaitProfile, kAwaitPicture, kSend, kAwaitPublish, kAwaitPost
};

void configString(KtConfigStore* config, const char* key, KtStringRef& out) {
  if (config == nullptr || config->getString(key, out, "") != 0) out.assign("");
}
} // namespace

Facebook::Facebook() { g_facebook = this; }

Facebook::~Facebook() {
  // A service that a newer one has already replaced leaves the newer one's pointer alone.
  if (g_facebook == this) g_facebook = nullptr;
}

Facebook* Facebook::get() { return g_facebook; }

// The render module's callback holds a pointer to this object, so a callback still registered has
// to go before the object does.
FacebookImplementationIOS::~FacebookImplementationIOS() { (void)shutdown(); }

KtErrorCode FacebookImplementationIOS::initialise() {
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  KT_FAIL_IF(application == nullptr, KtErr::kFailed, "Facebook: no application module");
  FacebookHostSettings host;
  KtConfigStore* config = application->getConfigStore();
  configString(config, "Facebook.graphEndpoint", host.graphEndpoint);
  configString(config, "Facebook.accountName", host.accountName);
  configString(config, "Facebook.permissions", host.grantedPermissions);
  if (config != nullptr) (void)config->getUnsigned("Facebook.timeoutMs", host.timeoutMs, 10000);
  return initialiseWith(host);
}

KtErrorCode FacebookImplementationIOS::initialiseWith(const FacebookHostSettings& host) {
  KtMutexLock hold(lock);
  settings = host;
  // An empty account name does not stop the start: requests are still accepted and go through the
  // wrapper.
  if (settings.accountName.c_str()[0] == 0)
    KtLog::outputArgs("GAME", "Facebook: no account configured, sign-ins will fail\n");
  available = true;
  step = kMakeWrapper;
  enabled = 1;
  return 0;
}

KtErrorCode FacebookImplementationIOS::update(float dt) {
  (void)GameSubsystem::update(dt);
  bool raised[4];
  uint32_t kind = 0;
  {
    KtMutexLock hold(lock);
    GameRenderModule* render = GameRenderModule::getInstance();
    // Tried again on each update until a render module exists and answers 1, so this system may
    // start before the render module does.
    if (!frameCallbackRegistered && render != nullptr)
      frameCallbackRegistered =
          render->addFrameCallback(GameRenderModule::FrameCallback::fromMember(this, &FacebookImplementationIOS::workerStep)) == 1;
    raised[0] = signInSucceeded, raised[1] = signInFailed, raised[2] = postSucceeded, raised[3] = postFailed;
    // Cleared under the same lock as the copy, so a result raised by the next worker step is
    // neither lost nor reported twice.
    signInSucceeded = signInFailed = postSucceeded = postFailed = false;
    kind = finishedPostKind;
  }
  // Events are posted outside the lock: a listener may call the service again.
  if (raised[0]) {
    // The first byte marks success and the second failure, so listeners receive {1, 0} or {0, 1}.
    const uint8_t result[2] = {1, 0};
    postEvent("FacebookSignInFinished", result, sizeof(result));
    const uint8_t on = 1;
    postEvent("FacebookSignInStateChanged", &on, 1);
  }
  if (raised[1]) {
    const uint8_t result[2] = {0, 1};
    postEvent("FacebookSignInFinished", result, sizeof(result));
  }
  // Entries 2 and 3 are post success and post failure. The payload is 5 bytes, four of kind and
  // one of outcome, without the struct's tail padding; a refused publish permission arrives as
  // kind 2, outcome 0.
  for (int i = 2; i < 4; ++i) {
    if (!raised[i]) continue;
    struct {
      uint32_t kind;
      uint8_t succeeded;
    } finished{kind, static_cast<uint8_t>(i == 2 ? 1 : 0)};
    postEvent("FacebookPostFinished", &finished, 5);
  }
  return 0;
}

KtErrorCode FacebookImplementationIOS::shutdown() {
  KtMutexLock hold(lock);
  GameRenderModule* render = GameRenderModule::getInstance();
  if (frameCallbackRegistered && render != nullptr)
    (void)render->removeFrameCallback(GameRenderModule::FrameCallback::fromMember(this, &FacebookImplementationIOS::workerStep));
  frameCallbackRegistered = false;
  wrapper.reset();
  // From here on signIn, post and like turn new work away.
  available = false;
  enabled = 0;
  return GameSubsystem::shutdown();
}

// The payload sits directly behind the header in a buffer with room for 8 bytes; a new event with
// a larger payload needs a larger buffer. The size passed on covers only the bytes used. Without a
// message system the event is dropped.
void FacebookImplementationIOS::postEvent(const char* event, const void* payload, uint32_t bytes) {
  struct {
    MessageRecord header;
    uint8_t payload[8];
  } record{};
  if (bytes != 0) std::memcpy(record.payload, payload, bytes);
  if (MessageSystem* bus = MessageSystem::get()) bus->post(&record.header, event, sizeof(MessageRecord) + bytes);
}

bool FacebookImplementationIOS::signIn() {
  {
    KtMutexLock hold(lock);
    // Refused while a request is waiting or once signed in, so repeated calls give a single
    // started event.
    if (!available || signInRequested || (flags & kSignedIn) != 0) return false;
    signInRequested = true;
    accessRefused = false;
  }
  postEvent("FacebookSignInStarted", nullptr, 0);
  return true;
}

bool FacebookImplementationIOS::isSigningIn() {
  KtMutexLock hold(lock);
  return signInRequested;
}

bool FacebookImplementationIOS::isSignedIn() {
  KtMutexLock hold(lock);
  return (flags & kSignedIn) != 0;
}

bool FacebookImplementationIOS::isAccessRefused() {
  KtMutexLock hold(lock);
  return accessRefused;
}

// The text is a member passed by reference, so it is read only once the lock is held, as
// workerStep may be rewriting it. The names are filled in before the sign-in is complete; the
// kSignedIn test keeps them hidden until the picture step has ended.
void FacebookImplementationIOS::copySignedIn(const KtStringRef& text, char* buffer, uint32_t capacity) {
  KtMutexLock hold(lock);
  if (buffer == nullptr || capacity == 0) return;
  (void)KtString::copyBounded(buffer, (flags & kSignedIn) != 0 ? text.c_str() : "", capacity);
}

void FacebookImplementationIOS::getName(char* buffer, uint32_t capacity) { copySignedIn(name, buffer, capacity); }
void FacebookImplementationIOS::getFirstName(char* buffer, uint32_t capacity) { copySignedIn(firstName, buffer, capacity); }
void FacebookImplementationIOS::getLastName(char* buffer, uint32_t capacity) { copySignedIn(lastName, buffer, capacity); }
void FacebookImplementationIOS::getPictureUrl(char* buffer, uint32_t capacity) { copySignedIn(pictureUrl, buffer, capacity); }

bool FacebookImplementationIOS::isFemale() {
  KtMutexLock hold(lock);
  return (flags & kSignedIn) != 0 && female != 0;
}

void FacebookImplementationIOS::post(const FacebookFeedPost& feedPost) {
  {
    KtMutexLock hold(lock);
    if (!available || postCount == kMaxPosts) return;
    // Appending leaves posts[0] in place, which is the post in flight during kAwaitPost.
    posts[postCount++] = feedPost;
  }
  const uint32_t kind = kFeedPost;
  postEvent("FacebookPostStarted", &kind, sizeof(kind));
}

void FacebookImplementationIOS::like() {
  {
    KtMutexLock hold(lock);
    if (!available) return;
    // A flag and not a count: likes asked for while one is waiting or in flight merge into it,
    // though each call posts its own started event.
    likeRequested = true;
  }
  const uint32_t kind = kLike;
  postEvent("FacebookPostStarted", &kind, sizeof(kind));
}

bool FacebookImplementationIOS::isPostPending(uint32_t kind) {
  KtMutexLock hold(lock);
  if (kind == kLike) return likeRequested;
  // A post in flight still counts, because finishPost removes it only when the answer is there.
  return kind == kFeedPost && postCount != 0;
}

// A post or like can start a sign-in by itself, so each failure is raised only if something waited
// for it: one queued post and no signIn call sets postFailed alone. The queue is emptied because
// kIdle would otherwise ask for the permission again on the next frame. With refuse false
// accessRefused keeps its value, which kAwaitProfile may just have set.
void FacebookImplementationIOS::failSignIn(bool refuse) {
  if (signInRequested) signInFailed = true;
  if (postCount != 0 || likeRequested) {
    postFailed = true;
    finishedPostKind = kPublishRefused;
  }
  signInRequested = likeRequested = false;
  postCount = 0;
  if (refuse) accessRefused = true;
  step = kIdle;
}

void FacebookImplementationIOS::requestProfile() {
  KtFixedString<256> account;
  wrapper->getAccountName(account);
  wrapper->getResultValues(values);
  const char* text = "";
  (void)values.getString("name", text), name = text;
  (void)values.getString("first_name", text), firstName = text;
  (void)values.getString("last_name", text), lastName = text;
  (void)values.getString("gender", text);
  female = std::strcmp(text, "female") == 0 ? 1 : 0;
  FacebookOperationOptions options;
  options.method = FacebookOperationOptions::kGet;
  // Without this the Graph API answers with a redirect to the image itself; with it the answer
  // carries the address as data.url, which kAwaitPicture reads.
  options.add("redirect", "false");
  options.add("width", "128");
  options.add("height", "128");
  wrapper->requestOperation("/me/picture", options);
  step = kAwaitPicture;
}

// Asks for the publish permission only when something is to be sent. The first pass goes to
// kAwaitPublish, a grant sets the flag and returns to kSend, and the second pass reaches the
// request; later sends skip the detour. Queued posts go before a like.
void FacebookImplementationIOS::sendNextPost() {
  if ((flags & kPublishGranted) == 0) {
    wrapper->requestPermission("publish_actions", AnalyticsBridge::isDevDevice() ? kDeveloperAppId : kAppId);
    step = kAwaitPublish;
    return;
  }
  FacebookOperationOptions options;
  options.method = FacebookOperationOptions::kPost;
  if (postCount != 0) {
    const FacebookFeedPost& next = posts[0];
    options.add("message", next.message.c_str());
    if (next.picture.c_str()[0] != 0) options.add("picture", next.picture.c_str());
    if (next.hasLink != 0) {
      options.add("link", next.link.c_str());
      options.add("name", next.name.c_str());
      options.add("caption", next.caption.c_str());
      options.add("description", next.description.c_str());
    }
    wrapper->requestOperation("/me/feed", options);
    // Remembered because the answer comes frames later, when other work may have been queued, and
    // finishPost has to settle the one that was sent.
    postKind = kFeedPost;
  } else if (likeRequested) {
    options.add("object", AnalyticsBridge::isDevDevice() ? kDeveloperLikedObject : kLikedObject);
    options.add("notify", "true");
    wrapper->requestOperation("/me/og.likes", options);
    postKind = kLike;
  } else {
    step = kIdle;  // what waited was taken back meanwhile
    return;
  }
  step = kAwaitPost;
}

void FacebookImplementationIOS::finishPost(int result) {
  bool succeeded = result == FacebookAPIWrapper::kSucceeded;
  if (postKind == kLike) {
    // the service reports a like it already has as error 3501: the like is there
    int32_t code = 0;
    wrapper->getResultValues(values);
    if (!succeeded && values.getInt("error.code", code) && code == 3501) succeeded = true;
    likeRequested = false;
  } else if (postCount != 0) {
    // the post is dropped whether or not it went out: each is sent once
    for (uint32_t i = 1; i < postCount; ++i) posts[i - 1] = posts[i];
    // With posts A, B and C, the loop moves B and C down and the count goes from 3 to 2, so B is
    // sent next.
    --postCount;
  }
  (succeeded ? postSucceeded : postFailed) = true;
  finishedPostKind = postKind;
  step = kIdle;
}

void FacebookImplementationIOS::workerStep(float) {
  KtMutexLock hold(lock);
  if (step != kMakeWrapper && wrapper == nullptr) return;
  // The result belongs to the operation an earlier step started, so only waiting steps read it;
  // the others get kPending and ignore it.
  const int result = step >= kAwaitEmail && step != kSend ? wrapper->getResult() : FacebookAPIWrapper::kPending;
  switch (step) {
  case kMakeWrapper:
    wrapper = std::make_unique<FacebookAPIWrapper>(settings);
    step = kIdle;
    break;
  case kIdle:
    // A sign-in goes first. A post or like without a signed-in account takes the same way through
    // kAskEmail, returns here with kSignedIn set and is then sent.
    if (signInRequested) step = kAskEmail;
    else if (postCount != 0 || likeRequested) step = (flags & kSignedIn) != 0 ? kSend : kAskEmail;
    break;
  case kAskEmail:
    wrapper->requestPermission("email", AnalyticsBridge::isDevDevice() ? kDeveloperAppId : kAppId);
    step = kAwaitEmail;
    break;
  case kAwaitEmail:
    if (result == FacebookAPIWrapper::kPending) break;
    if (result == FacebookAPIWrapper::kSucceeded) {
      FacebookOperationOptions options;
      options.method = FacebookOperationOptions::kGet;
      options.add("locale", "en_US");
      wrapper->requestOperation("/me", options);
      step = kAwaitProfile;
    } else {
      failSignIn(true);
    }
    break;
  case kAwaitProfile:
    if (result == FacebookAPIWrapper::kPending) break;
    if (result == FacebookAPIWrapper::kSucceeded) {
      requestProfile();
    } else {
      int32_t code = 0, subcode = 0;
      wrapper->getResultValues(values);
      // the account no longer lets the game in
      if (values.getInt("error.code", code) && code == 190 && values.getInt("error.error_subcode", subcode) && subcode == 458)
        accessRefused = true;
      failSignIn(false);
    }
    break;
  case kAwaitPicture: {
    if (result == FacebookAPIWrapper::kPending) break;
    // The picture is optional: a failed request leaves the address empty and the sign-in still
    // succeeds.
    pictureUrl = "";
    if (result == FacebookAPIWrapper::kSucceeded) {
      const char* url = "";
      wrapper->getResultValues(values);
      (void)values.getString("data.url", url);
      pictureUrl = url;
    }
    flags |= kSignedIn;
    // A sign-in that only a post or like started sets kSignedIn but raises no sign-in event.
    if (signInRequested) signInSucceeded = true;
    signInRequested = false;
    step = kIdle;
    break;
  }
  case kSend: sendNextPost(); break;
  case kAwaitPublish:
    if (result == FacebookAPIWrapper::kPending) break;
    if (result == FacebookAPIWrapper::kSucceeded) {
      flags |= kPublishGranted;
      step = kSend;
    } else {
      // A refusal drops the whole queue, posts and like together, and reports it as one failure.
      // The account stays signed in.
      postFailed = true;
      finishedPostKind = kPublishRefused;
      likeRequested = false;
      postCount = 0;
      step = kIdle;
    }
    break;
  case kAwaitPost:
    if (result != FacebookAPIWrapper::kPending) finishPost(result);
    break;
  default: break;
  }
}
