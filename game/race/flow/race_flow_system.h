// The race flow: walks one race through its eight states, from the grid to the results. Every
// change, offline too, is a request to the authority (message 104) and an order from it to every
// peer (message 105), so a single device and a session run one code path; each peer enters the
// ordered state at the host's synchronised time.
#pragma once

#include "base/debug/kt_debug_console.h"
#include "framework/game_subsystem.h"
#include "framework/message_system.h"
#include "framework/race_flow_queries.h"
#include "race/flow/race_flow_messages.h"

#include <cstdint>

class KtEventModule;
class KtIAllocPool;
class MoverManagerSystem;
class RaceManagerSystem;
struct RaceSettings;
struct GameValueEntry;
class NetworkMessaging;
struct NetworkMessage;

class RaceFlowSystem : public GameSubsystem, public RaceFlowQueries {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr uint32_t kMaxVotes = 4;
  struct Vote {
    uint32_t peerId = 0;
    uint32_t state = kRaceFlowNoState;  // no state: an empty record
  };

  RaceFlowSystem();
  ~RaceFlowSystem() override;
  // The maker the program installs for GameModule's "RaceFlowSystem"; null without memory.
  static GameSubsystem* make(KtIAllocPool* heap);
  // The process's race flow, null when none exists.
  static RaceFlowSystem* get();

  // Registers the console commands, the handlers of 104 and 105 and the uninitialise listener.
  [[nodiscard]] KtErrorCode initialise() override;
  void activate() override;
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  // Asks the authority for state (no authority check); offline it is entered before this returns.
  void requestState(uint32_t state);
  // Offline or on the game host.
  bool isAuthority() const;
  void requestRunning();
  void requestFinish();
  // Back to the grid (1) when tutorial query 30 is due outside "Challenge", else to the intro (2).
  void requestRestart();
  void requestRestartAsHost() override;
  float getTimeInState() const;
  float getTimeSinceEnter() const override;
  int32_t getRaceFlowState() const override { return static_cast<int32_t>(m_state); }
  uint32_t getState() const { return m_state; }
  float getEnterTime(uint32_t state) const {
    return state < kRaceFlowStateCount ? static_cast<float>(stateEnterTime[state]) : -1.0f;
  }
  const Vote& getVote(uint32_t i) const { return postRaceVotes[i < kMaxVotes ? i : 0]; }

  // Enters state at enterTime on this device: the old state's leave action, the new one's enter action.
  void setState(uint32_t state, double enterTime);
  // What a race's simulation counts from starts over: the game clock's time and frame count, the
  // session clock offline, the karts' ray parity, the animation parity and the game's random
  // sequence from seed. A race entered on the fixed step then repeats however long its load took.
  static void restartRaceClocks(uint32_t seed);

  // The console commands: 0 on success, 88 refused (with the refusal lines).
  int onStartRace(const KtConsoleArgs& args, const char* line);
  int onFinishRace(const KtConsoleArgs& args, const char* line);
  int onRestartRace(const KtConsoleArgs& args, const char* line);

  RaceManagerSystem* raceManager = nullptr;  // from the owner at initialise; a test may set it
  MoverManagerSystem* movers = nullptr;  // restarted with the race; from the owner at initialise
  KtEventModule* events = nullptr;  // its graphs restart with a restart when asked; from the owner
  // This device's messaging: the process's unless a test plays several peers before initialise.
  NetworkMessaging* network = nullptr;
  uint8_t idlePauseEnabled = 1;


private:
  void onRequest(const NetworkMessage& message);
  void onOrder(const NetworkMessage& message);
  // A session's post-race vote: the state to order, or kRaceFlowNoState while votes are due.
  uint32_t countVote(uint32_t peerId, uint32_t state);
  void order(uint32_t state);
  // Message 105 of state at enterTime to every peer (and this device with deliverLocally).
  void sendOrder(uint32_t state, double enterTime, bool deliverLocally);
  void enterRace(bool restart);
  void onUninitialise(MessageRecord* record);
  void onSessionChanged(MessageRecord* record);
  // The host's orders of the race under way again, at their times: the entry's to this state's.
  void resendRace();
  void post(const char* name);
  static void fireUiEvent(const char* name);
  void updateRunning();
  void updateFinished();
  void resetTimes();
  void registerConsoleCommands();
  void playItselfWhileUnattended(uint32_t state);

  uint32_t m_state = eRaceIdle;
  double stateEnterTime[kRaceFlowStateCount];
  struct Ordered {
    uint32_t state = kRaceFlowNoState;
    double enterTime = -1.0;
  } m_ordered;  // this device's last order
  Vote postRaceVotes[kMaxVotes];
  MessageDelegate uninitialiseDelegate{MessageDelegate::Callback::fromMember(this, &RaceFlowSystem::onUninitialise)};
  MessageDelegate m_sessionChanged{MessageDelegate::Callback::fromMember(this, &RaceFlowSystem::onSessionChanged)};
  bool m_resendDue = false;  // the session changed: the host sends its race's orders again
  const GameValueEntry* m_resetEventGraph = nullptr;
  bool m_handlersRegistered = false;
  bool m_commandsRegistered = false;
  bool m_playsItself = false;  // this flow turned the automation on for an unattended race
};
