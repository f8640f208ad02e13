// The five application states the game registers with the flow machine: the root, the boot,
// the front end, loading (and unloading) a race world, and the race. The flow mode of the UI
// flow manager chooses which way each leaves.
#pragma once

#include "base/containers/kt_delegate.h"
#include "message_system.h"
#include "logic/flow/kt_flow_state.h"

#include <cstdint>

class FileGroupSystem;
class GameModule;
class MessageSystem;
class RaceStartBarrier;

// What every state finds at resolution: the game module (22 when missing or of another class).
class GameFlowState : public KtFlowState {
public:
  explicit GameFlowState(const char* name) : KtFlowState(name) {}
  [[nodiscard]] KtErrorCode resolveModules(KtModuleSystem* system) override;

protected:
  // Posts a bus event without payload.
  void post(const char* event);
  RaceStartBarrier* barrier() const;
  GameModule* m_game = nullptr;
};

class StateApp : public KtFlowState {
public:
  StateApp() : KtFlowState("StateApp") {}
  [[nodiscard]] KtErrorCode resolveModules(KtModuleSystem*) override { return 0; }
  int32_t enter(double) override { return 1; }
  int32_t exit(double) override { return 1; }
  // 0 while it has children (the machine tells it), 4 without.
  int32_t update(double) override { return m_hasChildren ? 0 : 4; }
  void setHasChildren(bool has) { m_hasChildren = has; }

private:
  bool m_hasChildren = true;
};

class StateBoot : public GameFlowState {
public:
  enum Progress : int32_t { kIdle = 0, kLoadingUi = 1, kBootPageShown = 2, kBootComplete = 3 };
  StateBoot();
  ~StateBoot() override { (void)exit(0.0); }
  // Shows the performance warning of a device below the minimum and waits (1 only once it is
  // dismissed); then the boot phase, the "BootComplete" handler, the UI group "ui_functional"
  // and the boot page.
  int32_t enter(double) override;
  int32_t update(double) override { return m_progress == kBootComplete ? 1 : 0; }
  int32_t exit(double) override;
  int32_t getProgress() const { return m_progress; }

private:
  void onBootComplete() { m_progress = kBootComplete; }
  void onUiGroupLoaded(KtErrorCode code, const char* group);
  void showBootPage();
  // The boot page's first Game Center sign-in, once the save it loads has loaded.
  void onSaveLoaded(MessageRecord* record);
  int32_t m_progress = kIdle;
  bool m_handlerAdded = false;
  MessageDelegate m_saveLoaded;
};

class StateSetup : public GameFlowState {
public:
  StateSetup() : GameFlowState("StateSetup") {}
  int32_t enter(double) override;
  int32_t update(double) override;
  int32_t exit(double) override {
    m_step = 0;
    return 1;
  }
  int32_t getStep() const { return m_step; }

private:
  void setStep(int32_t step);
  int32_t m_step = 0;
  bool m_frontEndSeen = false;  // the boot's first arrival in the front end has been reported
};

class StateLoading : public GameFlowState {
public:
  static constexpr int32_t kWaitForLoadingComplete = 27;
  static constexpr int32_t kLoadingComplete = 28;
  StateLoading();
  ~StateLoading() override;
  // The loading page's poll: the state waits for "loading_complete".
  static bool isWaitingForLoadingComplete();
  int32_t enter(double) override;
  int32_t update(double) override;
  int32_t exit(double) override;
  int32_t getStep() const { return m_step; }

private:
  void setStep(int32_t step);
  void onLoadingComplete() { setStep(kLoadingComplete); }
  void stepLoad();
  void stepUnload();
  void waitAtBarrier();
  bool m_handlerAdded = false;
  int32_t m_step = 0;
};

class StateRace : public GameFlowState {
public:
  StateRace() : GameFlowState("StateRace") {}
  ~StateRace() override { (void)exit(0.0); }
  int32_t enter(double) override;
  int32_t update(double) override;
  int32_t exit(double) override;
  int32_t getStep() const { return m_step; }
  bool isPaused() const { return m_paused != 0; }

private:
  void setStep(int32_t step);
  void runStep();
  void runRaceStep();
  void applyPause(bool pause);
  void onRacePause() { m_pauseRequested = 1; }
  void onRaceUnpause() { m_pauseRequested = 0; }
  void onPostRaceFinished();
  void onRaceQuit();
  int32_t m_step = 0;
  uint8_t m_paused = 0;
  uint8_t m_pauseRequested = 0;
  uint8_t m_forcedPause = 0;
  bool m_handlersAdded = false;
};
