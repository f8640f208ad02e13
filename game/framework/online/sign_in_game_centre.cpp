// The Game Center sign-in: requests, the main thread's authentication steps and the events.
#include "framework/online/sign_in_game_centre.h"

#include "framework/game_module.h"
#include "framework/game_render_module.h"
#include "framework/message_system.h"
#include "framework/user_preferences.h"

#include "base/app/kt_application_module.h"
#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/debug/kt_debug_console.h"
#include "platform/host/kt_achievement_service.h"

KT_DEFINE_TYPE(SignInGameCentreImplementation, "SignInGameCentre", &GameSubsystem::s_typeInfo);

namespace {
// The constructor sets this to the instance being built and the destructor clears it, so get()
// returns null before the first construction and after the registered instance is gone.
SignInGameCentre* g_signIn = nullptr;

// The header must stay first: posting passes its address with the size of the whole record, so the
// flags travel directly behind it. The header takes 8 bytes, the two flags and the zeroed padding
// 4, which makes the 12 checked below.
struct SignInRecord {
  MessageRecord header;
  uint8_t signedIn = 0;
  uint8_t failed = 0;
  uint8_t pad[2] = {};
};
static_assert(sizeof(SignInRecord) == 12, "the sign-in events carry 12 bytes");

// What the platform's authentication answers, from the configuration.
KtAchievementService::SignInScript readScript(KtConfigStore* config) {
  KtAchievementService::SignInScript script;
  script.alias = "Player";
  if (config == nullptr) return script;
  // The string reference writes straight into this local buffer, so an alias is bounded by its 64
  // bytes.
  char alias[64];
  KtStringRef text(alias, sizeof(alias));
  // absent keys keep the defaults; a bad value is reported by the store and keeps them too
  if (config->getString("GameCenter.alias", text, "Player") == 0) script.alias = alias;
  int32_t error = 0;
  (void)config->getInt("GameCenter.signInError", error, 0);
  script.error = error;
  (void)config->getBool("GameCenter.signInView", script.handsOverView, false);
  return script;
}
} // namespace

SignInGameCentre::SignInGameCentre() { g_signIn = this; }

SignInGameCentre::~SignInGameCentre() {
  // An older instance destroyed after a newer one was constructed must not clear the newer one's
  // registration.
  if (g_signIn == this) g_signIn = nullptr;
}

SignInGameCentre* SignInGameCentre::get() { return g_signIn; }

// Takes back the frame callback and the platform handler, both bound to this object. After an
// explicit shutdown their flags are already clear, so neither is removed twice.
SignInGameCentreImplementation::~SignInGameCentreImplementation() { (void)shutdown(); }

void SignInGameCentreImplementation::requestSignIn() {
  KtMutexLock hold(m_mutex);
  // A request in kSignedOut passes this test, but stepSignedOut then ends it as failed.
  if (!m_enabledByPreference || m_signInRequested || m_state == kAuthenticating || m_state == kSignedIn) return;
  // Just a flag: the platform is not called here but in stepIdle, on the main thread.
  m_signInRequested = 1;
  KtLog::outputArgs("GAME", "SignInGameCentre: sign-in requested\n");
  MessageRecord record;
  if (MessageSystem* bus = MessageSystem::get()) bus->post(&record, kStartedEvent, sizeof(record));
}

bool SignInGameCentreImplementation::isSigningIn() {
  KtMutexLock hold(m_mutex);
  // The flag covers the time between the request and the frame that takes it up, the state covers
  // the time after that.
  return m_signInRequested != 0 || m_state == kAuthenticating;
}

bool SignInGameCentreImplementation::isSignedIn() {
  KtMutexLock hold(m_mutex);
  return m_state == kSignedIn;
}

int32_t SignInGameCentreImplementation::getState() {
  KtMutexLock hold(m_mutex);
  return m_state;
}

void SignInGameCentreImplementation::getPlayerName(char* buffer, uint32_t capacity) {
  // With a capacity of 0 there is no room even for the terminator.
  if (buffer == nullptr || capacity == 0) return;
  KtMutexLock hold(m_mutex);
  (void)KtString::copyBounded(buffer, m_state == kSignedIn ? m_playerName : "", capacity);
}

void SignInGameCentreImplementation::openGameCenter() {
  KtMutexLock hold(m_mutex);
  // The fallback lets this work before initialise or the first frame has chosen a platform.
  KtAchievementService* platform = m_platform != nullptr ? m_platform : KtAchievementService::standard();
  if (platform != nullptr) platform->openUrl("gamecenter:");
}

KtErrorCode SignInGameCentreImplementation::initialise() {
  if (KtErrorCode code = GameSubsystem::initialise()) return code;
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  KT_FAIL_IF(application == nullptr, KtErr::kFailed, "SignInGameCentre: no application module");
  KtMutexLock hold(m_mutex);
  // Read once per initialise. A later cancel writes the stored preference but leaves this copy
  // alone, so the player can still ask again during the same run.
  m_enabledByPreference = UserPreferences::getBool(UserPreferences::kGameCenter, true) ? 1 : 0;
  if (m_platform == nullptr) m_platform = KtAchievementService::standard();
  if (m_platform != nullptr) m_platform->setSignInScript(readScript(application->getConfigStore()));
  KtDebugConsole& console = KtDebugConsole::instance();
  // The flag keeps a second initialise from registering the command twice. A refused registration
  // is logged and does not fail the initialise.
  if (!m_commandRegistered && console.isInitialised()) {
    const KtErrorCode code = console.registerCommand("gcsignout", "signs the local player out of Game Center", "",
                                                     KtConsoleHandler::fromMember(this, &SignInGameCentreImplementation::onSignOutCommand),
                                                     KtConsoleCompletion{});
    if (code != 0) KtLog::outputArgs("GAME", "SignInGameCentre: no \"gcsignout\" command (%s)\n", KtError::name(code));
    m_commandRegistered = code == 0;
  }
  m_state = kInitialised;
  enabled = 1;
  return 0;
}

KtErrorCode SignInGameCentreImplementation::update(float dt) {
  if (KtErrorCode code = GameSubsystem::update(dt)) return code;
  GameRenderModule* render = GameRenderModule::getInstance();
  // The render module may not exist yet, so registration is tried at each update until it answers
  // 1. Until then no sign-in step runs.
  if (!m_frameCallbackRegistered && render != nullptr)
    m_frameCallbackRegistered =
        render->addFrameCallback(GameRenderModule::FrameCallback::fromMember(this, &SignInGameCentreImplementation::onFrame)) == 1;
  uint8_t signedIn = 0, declined = 0, failed = 0, signedOut = 0;
  {
    KtMutexLock hold(m_mutex);
    // Read and cleared under one lock: a flag that onFrame sets afterwards stays for the next
    // update instead of being lost. Each flag holds one event, so repeats between two updates
    // merge.
    signedIn = m_signedInPending, declined = m_declinedPending, failed = m_failedPending, signedOut = m_signedOutPending;
    m_signedInPending = m_declinedPending = m_failedPending = m_signedOutPending = 0;
  }
  // posted outside the lock: a subscriber may ask the service again
  if (signedIn) {
    postEnded(1, 0);
    postStateChanged(1);
  }
  if (declined) postEnded(0, 0);
  if (failed) postEnded(0, 1);
  if (signedOut) postStateChanged(0);
  return 0;
}

KtErrorCode SignInGameCentreImplementation::shutdown() {
  GameRenderModule* render = GameRenderModule::getInstance();
  // The delegate is built again from the same object and method, and must stay the same pair that
  // update registered.
  if (m_frameCallbackRegistered && render != nullptr)
    (void)render->removeFrameCallback(GameRenderModule::FrameCallback::fromMember(this, &SignInGameCentreImplementation::onFrame));
  m_frameCallbackRegistered = false;
  if (m_platform != nullptr && m_handlerInstalled) m_platform->clearAuthenticateHandler();
  // Cleared so that a sign-in after another initialise installs the handler again.
  m_handlerInstalled = 0;
  return GameSubsystem::shutdown();
}

void SignInGameCentreImplementation::postEnded(uint8_t signedIn, uint8_t failed) {
  KtLog::outputArgs("GAME", "SignInGameCentre: sign-in ended (signed in %u, failed %u)\n", signedIn, failed);
  SignInRecord record;
  record.signedIn = signedIn;
  record.failed = failed;
  if (MessageSystem* bus = MessageSystem::get()) bus->post(&record.header, kEndedEvent, sizeof(record));
}

void SignInGameCentreImplementation::postStateChanged(uint8_t signedIn) {
  SignInRecord record;
  record.signedIn = signedIn;
  if (MessageSystem* bus = MessageSystem::get()) bus->post(&record.header, kStateChangedEvent, sizeof(record));
}

// Takes the handler mutex and not m_mutex, because stepIdle calls authenticate with m_mutex held
// and the platform may answer from inside that call. A view is an interim answer: m_handlerCalled
// stays clear and the authentication goes on. Of the error only the cancellation is kept; other
// failures show in isSignedIn.
void SignInGameCentreImplementation::onAuthenticated(KtSignInView* view, KtErrorCode error) {
  KtMutexLock hold(m_handlerMutex);
  if (view != nullptr) {
    m_handedView = view;
    return;
  }
  m_handlerCalled = 1;
  m_handlerCancelled = error == KtAchievementService::kSignInCancelled ? 1 : 0;
}

// Reads and clears in one hold, so one answer is used by one frame. Callers hold m_mutex already,
// which fixes the order: m_mutex first, then m_handlerMutex.
void SignInGameCentreImplementation::takeHandlerResults(bool& called, bool& cancelled, KtSignInView*& view) {
  KtMutexLock hold(m_handlerMutex);
  called = m_handlerCalled != 0;
  cancelled = m_handlerCancelled != 0;
  view = m_handedView;
  m_handlerCalled = m_handlerCancelled = 0;
  m_handedView = nullptr;
}

void SignInGameCentreImplementation::copyAlias() {
  // Emptied first, so no earlier player's name remains when there is no platform. The caller holds
  // m_mutex.
  m_playerName[0] = 0;
  if (m_platform != nullptr) m_platform->getAlias(m_playerName, sizeof(m_playerName));
  KtLog::outputArgs("GAME", "SignInGameCentre: signed in as \"%s\"\n", m_playerName);
}

// The caller must hold m_mutex exactly once, and holds it again on return. The state may have
// changed meanwhile, so nothing read before this call can be relied on after it.
void SignInGameCentreImplementation::present(KtSignInView* view) {
  if (view == nullptr || m_platform == nullptr) return;
  // released while presenting: the platform's screen may call back into the service
  m_mutex.unlock();
  m_platform->presentSignInView(view);
  m_mutex.lock();
}

// Takes one step per frame with m_mutex held. For example, one frame goes from kInitialised to
// kIdle, the next takes a waiting request to kAuthenticating, and a later one reads the answer and
// reaches kSignedIn; the following update then posts the events.
void SignInGameCentreImplementation::onFrame(float) {
  KtMutexLock hold(m_mutex);
  switch (m_state) {
    case kInitialised:
      if (m_platform == nullptr) m_platform = KtAchievementService::standard();
      m_state = kIdle;
      break;
    case kIdle: stepIdle(); break;
    case kAuthenticating: stepAuthenticating(); break;
    case kSignedIn:
      // Signing out is found by asking the platform each frame, not through the handler.
      if (m_platform == nullptr || !m_platform->isSignedIn()) {
        KtLog::outputArgs("GAME", "SignInGameCentre: the player signed out\n");
        m_state = kSignedOut;
        m_signedOutPending = 1;
      }
      break;
    case kSignedOut: stepSignedOut(); break;
    default: break;
  }
}

void SignInGameCentreImplementation::stepIdle() {
  if (!m_signInRequested) return;
  // Request and state change under the same lock, so isSigningIn does not drop to false in
  // between.
  m_signInRequested = 0;
  m_state = kAuthenticating;
  if (m_handlerInstalled || m_platform == nullptr) {
    // the platform answers a handler only once: the player's state is read again at once
    // (without a platform nobody ever answers: the attempt fails at the next frame)
    KtMutexLock results(m_handlerMutex);
    // Stands in for an answer, so the next frame's stepAuthenticating decides by isSignedIn alone.
    // A repeated attempt therefore ends as signed in or failed, not as cancelled.
    m_handlerCalled = 1;
    m_handlerCancelled = 0;
    return;
  }
  m_handlerInstalled = 1;
  if (m_platform != nullptr)
    m_platform->authenticate(
        KtAchievementService::AuthenticateHandler::fromMember(this, &SignInGameCentreImplementation::onAuthenticated));
}

void SignInGameCentreImplementation::stepAuthenticating() {
  bool called = false, cancelled = false;
  KtSignInView* view = nullptr;
  takeHandlerResults(called, cancelled, view);
  // Without a final answer the state stays kAuthenticating, with no time limit. A view handed over
  // is presented once, as taking it cleared it.
  if (!called) {
    present(view);
    return;
  }
  // The platform's own state decides, before the cancel flag is looked at.
  if (m_platform != nullptr && m_platform->isSignedIn()) {
    copyAlias();
    m_state = kSignedIn;
    m_signedInPending = 1;
    return;
  }
  // Back in kIdle, a new request is accepted again.
  m_state = kIdle;
  if (cancelled) {
    // a player who cancels turns Game Center off for later launches
    m_declinedPending = 1;
    UserPreferences::setBool(UserPreferences::kGameCenter, false);
  } else {
    m_failedPending = 1;
  }
}

// The handler stays installed, so the platform may still hand over a view, which is presented. Its
// other results are taken just to clear them. A waiting request fails at once; the state is left
// when the platform reports the player signed in.
void SignInGameCentreImplementation::stepSignedOut() {
  bool called = false, cancelled = false;
  KtSignInView* view = nullptr;
  takeHandlerResults(called, cancelled, view);
  present(view);
  if (m_signInRequested) {
    m_signInRequested = 0;
    m_failedPending = 1;
  }
  if (m_platform != nullptr && m_platform->isSignedIn()) {
    copyAlias();
    m_state = kSignedIn;
    m_signedInPending = 1;
  }
}

int SignInGameCentreImplementation::onSignOutCommand(const KtVector<KtValue*>&, const char*) {
  KtAchievementService* platform = m_platform != nullptr ? m_platform : KtAchievementService::standard();
  if (platform == nullptr) return KtError::setLast(KtErr::kMissingObject);
  // Changes no state here: the next onFrame in kSignedIn notices it and sets the pending event.
  platform->injectSignOut();
  return 0;
}
