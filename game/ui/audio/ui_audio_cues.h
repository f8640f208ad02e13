// The one object through which menus, pop-ups, overlays and HUD controls play their cues: each
// operation names the moment, the game sound id is the sound design's. Cues post as front-end
// sounds (category 3, level 1) on viewport 0, so they are silent with sound effects off; the
// looping cues are the player's ordinary loops, ended by their stop cue.
#pragma once

#include <cstdint>

class UiCuePlayer;

class UiAudioCues {
public:
  // Becomes the process's instance until destroyed.
  UiAudioCues();
  virtual ~UiAudioCues();
  UiAudioCues(const UiAudioCues&) = delete;
  UiAudioCues& operator=(const UiAudioCues&) = delete;
  static UiAudioCues* get();
  // The audio system's player; until then every cue is silent.
  void attach(UiCuePlayer* player) { m_player = player; }
  // Where the UI system finds the audio system's player when it makes the cues: the audio area
  // installs it, so the UI never includes that area. Null (the default) or answering null: none.
  using PlayerSource = UiCuePlayer* (*)();
  static void installPlayerSource(PlayerSource source) { s_playerSource = source; }
  static UiCuePlayer* installedPlayer() { return s_playerSource != nullptr ? s_playerSource() : nullptr; }
  UiCuePlayer* player() const { return m_player; }

  void playMainMenuCue225() { play(225); }
  void playConfirm() { play(270); }
  void playCue271() { play(271); }
  void playPopupCue272() { play(272); }
  void playHighlight() { play(267); }
  void playBack() { play(265); }
  void playPopupCue269() { play(269); }
  void playPopupCue268() { play(268); }
  void playDenied() { play(266); }
  void playCue279() { play(279); }
  void playCue289() { play(289); }
  void playCue290() { play(290); }
  void playCue297() { play(297); }
  void playCountLoopA() { play(291, 292); }
  void stopCountLoopA() { play(292); }
  void playCountLoopB() { play(293, 294); }
  void stopCountLoopB() { play(294); }
  void playSuccess() { play(342); }
  void playPause() { play(300); }
  void playUnpause() { play(301); }
  void playResultsCue21() { play(21); }
  void playProgressLoop(float value);
  void setProgressParameter(float value) { parameter(14, value); }
  void stopProgressLoop() { play(234); }
  void playCue249() { play(249); }
  // Licences 1-6 (cues 250-255); anything else plays nothing.
  void playNewLicence(int32_t licence) { playRanged(250, licence, 1, 6); }
  // Reasons 0-5 (cues 330-335); anything else plays nothing.
  void playReasonReveal(int32_t reason) { playRanged(330, reason, 0, 5); }
  // The bar-fill sound: its progress from 0 and the amount the fill covers.
  void startBarFill(float amount) { parameter(14, 0.0f), parameter(15, amount), play(233); }
  // Kinds 1-6; anything else plays nothing.
  void playAwardKind(int32_t kind) { playRanged(250, kind, 1, 6); }
  void playGoalLoop(float value);
  void stopGoalLoop() { play(257); }
  void playCue258() { play(258); }
  void playFinalLap() { play(259); }
  void playCue310() { play(310); }
  void playCue311() { play(311); }
  void playCue234() { play(234); }
  void playCue235() { play(235); }
  void playReelCue404() { play(404); }
  void playCue405() { play(405); }
  void playReelCue406() { play(406); }
  void playReelCue407() { play(407); }
  void playResultStep(int32_t step) { playRanged(236, step, 0, 4); }
  void playDailyStep(int32_t step) { playRanged(244, step, 0, 4); }
  // A daily prize opened: 398 coins, 397 gems, 399 perk, 400 driver (kinds 0-3); else nothing.
  void playDailyPrize(int32_t kind) {
    static const int32_t kCues[4] = {398, 397, 399, 400};
    if (kind >= 0 && kind <= 3) play(kCues[kind]);
  }
  void playSequenceStep(int32_t step) { playRanged(241, step, 0, 2); }
  void playCue408() { play(408); }
  void playXpReason(int32_t reason) { playRanged(330, reason, 0, 5); }
  void playCue336() { play(336); }
  void playCue337() { play(337); }
  void playCue338() { play(338); }
  void playCue339() { play(339); }
  void playCue312() { play(312); }
  void playCue313() { play(313); }
  void playCue402() { play(402); }
  void playGlobeCue260() { play(260); }
  void playGlobeCue261() { play(261); }
  void playCue262() { play(262); }
  void playCue263() { play(263); }
  void playCue396() { play(396); }
  void playCue397() { play(397); }
  void playDailyCue398() { play(398); }
  void playDailyCue400() { play(400); }
  void playDailyCue399() { play(399); }
  void playPurchase() { play(280); }
  void playCurrencySpent() { play(298); }
  void playCue217() { play(217); }
  void playCue281() { play(281); }
  void playCue282() { play(282); }
  void playCue283() { play(283); }
  void playScrollTick() { play(284); }
  void playPanelClose() { play(303); }
  void playPanelOpen() { play(304); }
  void playEventLoop() { play(375, 376); }
  void stopEventLoop() { play(376); }
  void setEventParameter(float value) { parameter(16, value); }
  void playCue295() { play(295); }
  void playCue296() { play(296); }
  void playCue377() { play(377); }
  void playCue378() { play(378); }
  void playCue226() { play(226); }
  void playCue227() { play(227); }
  void playCue228() { play(228); }
  void playCue229() { play(229); }
  void playCue230() { play(230); }
  void playCue231() { play(231); }
  void playCue232() { play(232); }
  void playSpinStart() { play(314, 315); }
  void playSpinCue1() { play(315); }
  void playSpinCue2() { play(316); }
  void playCue19() { play(19); }
  void playCue340Pair() { play(340, 341); }
  void playCue341() { play(341); }
  void playCue299() { play(299); }
  void playCue285() { play(285); }
  void playCue286() { play(286); }
  // On one split-screen viewport's sound object (0-3).
  void playViewportCue285(bool flag, int32_t viewport) { playOn(flag ? 285 : 287, viewport); }
  void playViewportCue286(bool flag, int32_t viewport) { playOn(flag ? 286 : 288, viewport); }
  void playViewportCue305(int32_t viewport) { playOn(305, viewport); }
  void playViewportCue307(int32_t viewport) { playOn(307, viewport); }
  void playViewportCue306(int32_t viewport) { playOn(306, viewport); }
  void playCue373() { play(373); }
  void playCue382() { play(382); }
  void playCue382Plus(int32_t n) { play(382 + n); }
  void playCue387() { play(387); }
  void playCue401() { play(401); }
  // The cue pair of a front-end page change (menu page indices; fromPage -1 with no history);
  // pairs without an entry play nothing.
  void playPageTransition(int32_t fromPage, int32_t toPage, int32_t variant);
  // Cue 302 with parameter 13 counting ticks less than 3 s of game time apart (1 after a gap).
  void playRepeatTick();
  float lastTickTime = 0.0f;
  uint32_t tickRepeats = 0;

private:
  void play(int32_t cue, int32_t stop = 409);
  void playOn(int32_t cue, int32_t viewport);
  // first + (value - low) when value lies in [low, high], else nothing.
  void playRanged(int32_t first, int32_t value, int32_t low, int32_t high);
  void parameter(int32_t index, float value);

  UiCuePlayer* m_player = nullptr;
  static inline PlayerSource s_playerSource = nullptr;
};
