// The sign-in of the local player to the platform's player services (Game Center): asked for by
// the game, authenticated by the platform on the main thread through the game render module's
// frame callback, and told to the game as events on the game thread. Achievements and the front
// end read whether the player is signed in.
#pragma once

#include "framework/game_subsystem.h"

#include "base/containers/kt_delegate.h"
#include "base/containers/kt_vector.h"
#include "base/sync/kt_mutex.h"

#include <cstdint>

class KtAchievementService;
class KtValue;
struct KtSignInView;

// The service as its callers see it; the one instance is the newest constructed.
class SignInGameCentre {
public:
  SignInGameCentre();
  virtual ~SignInGameCentre();
  static SignInGameCentre* get();

  // Accepted (posting "SignInGameCentreProcessStarted") only when the preference allows it,
  // no request waits and no authentication runs or has succeeded.
  virtual void requestSignIn() = 0;
  virtual bool isSigningIn() = 0;
  virtual bool isSignedIn() = 0;
  // The alias while signed in, else the empty text; bounded by capacity.
  virtual void getPlayerName(char* buffer, uint32_t capacity) = 0;
  virtual void openGameCenter() = 0;
};

// GameSubsystem first: the game module frees its systems through that base.
class SignInGameCentreImplementation : public GameSubsystem, public SignInGameCentre {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  enum State : int32_t {
    kCreated = 0,
    kInitialised = 1,  // the local player is to be fetched
    kIdle = 2,         // not signed in
    kAuthenticating = 3,
    kSignedIn = 4,
    kSignedOut = 5,  // signed out after having been signed in
  };
  static constexpr uint32_t kNameCapacity = 512;
  static constexpr const char* kStartedEvent = "SignInGameCentreProcessStarted";
  static constexpr const char* kEndedEvent = "SignInGameCentreProcessEnded";
  static constexpr const char* kStateChangedEvent = "SignInGameCentreStateChanged";

  ~SignInGameCentreImplementation() override;

  void requestSignIn() override;
  bool isSigningIn() override;
  bool isSignedIn() override;
  void getPlayerName(char* buffer, uint32_t capacity) override;
  void openGameCenter() override;

  // 88 without the game module's application module; reads "game_center_preference" (true when
  // absent) and the scripted sign-in's configuration ("GameCenter.alias", "GameCenter.signInError",
  // "GameCenter.signInView"); registers "gcsignout".
  [[nodiscard]] KtErrorCode initialise() override;
  // Registers the frame callback the first time, then posts the pending events in order.
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  // The frame callback (main thread): one step of the sign-in.
  void onFrame(float dt);
  // The platform's answer: a view to present, or the end of an authentication (2: cancelled).
  void onAuthenticated(KtSignInView* view, KtErrorCode error);
  // The console's "gcsignout": the platform signs the player out.
  int onSignOutCommand(const KtVector<KtValue*>& args, const char* text);

  // Tests hand over their own platform (else the process's, at the first frame).
  void setPlatform(KtAchievementService* platform) { m_platform = platform; }
  int32_t getState();
  bool hasFrameCallback() const { return m_frameCallbackRegistered; }

private:
  void copyAlias();
  void takeHandlerResults(bool& called, bool& cancelled, KtSignInView*& view);
  // Presents the handed-over view with the service mutex released.
  void present(KtSignInView* view);
  void postEnded(uint8_t signedIn, uint8_t failed);
  void postStateChanged(uint8_t signedIn);
  void stepIdle();
  void stepAuthenticating();
  void stepSignedOut();

  KtMutex m_mutex;  // the service's state below, except the handler results
  int32_t m_state = kCreated;
  uint8_t m_signInRequested = 0;
  uint8_t m_handlerInstalled = 0;
  char m_playerName[kNameCapacity] = {};
  uint8_t m_signedInPending = 0;
  uint8_t m_failedPending = 0;
  uint8_t m_declinedPending = 0;
  uint8_t m_signedOutPending = 0;
  uint8_t m_enabledByPreference = 1;
  KtMutex m_handlerMutex;  // the handler results
  uint8_t m_handlerCalled = 0;
  uint8_t m_handlerCancelled = 0;
  KtSignInView* m_handedView = nullptr;
  bool m_frameCallbackRegistered = false;
  bool m_commandRegistered = false;
  KtAchievementService* m_platform = nullptr;
};
