// The multiplayer championship score: the local player's points (at most 999), told to every
// peer in message 90 whenever they change, and the table of the scores other peers reported,
// most recent first, for the lobby and results screens.
#pragma once

#include "base/debug/kt_debug_console.h"
#include "framework/game_subsystem.h"
#include "framework/message_system.h"
#include "network/net_field_schema.h"
#include "network/net_message_send_policy.h"
#include "ui/framework/ui_race_scores.h"

#include <cstdint>

class Entrant;
class KtIAllocPool;
class NetworkMessaging;
class Player;
struct NetworkMessage;

struct RaceScoreMessage {
  static constexpr uint32_t kId = 90;
  static constexpr uint32_t kCategory = 15;
  NetMessageHeader header{kCategory, kId, 0, 0};
  uint32_t peerId = 0;
  uint32_t score = 0;
  static const NetField* schema();
  // 5 for a payload that does not hold the message or carries another id (logged).
  [[nodiscard]] static KtErrorCode decode(const NetworkMessage& message, RaceScoreMessage& out);
};

class RaceScoreSystem : public GameSubsystem, public UiRaceScores {
public:
  static constexpr uint32_t kMaxPeers = 24;
  static constexpr uint32_t kMaxScore = 999;
  static constexpr uint32_t kEmptyPeer = 0xFFFF;
  struct PeerScore {
    uint32_t peerId = kEmptyPeer;
    uint32_t score = 0;
  };

  RaceScoreSystem();
  ~RaceScoreSystem() override;
  // The maker the program installs for GameModule's "RaceScoreSystem"; null without memory.
  static GameSubsystem* make(KtIAllocPool* heap);
  // The process's score system, null when none exists.
  static RaceScoreSystem* get();

  // Registers message 90, hears "NetworkSessionChanged" and the console command.
  [[nodiscard]] KtErrorCode initialise() override;
  [[nodiscard]] KtErrorCode shutdown() override;

  // The local score back to 0, told to the session.
  void resetScores() override;
  // A local player's entrant wins points (capped at 999), told to the session; nothing for a
  // computer driver or a remote player.
  void addScore(const Entrant* entrant, uint32_t points);
  // The local peer's score, or the last one the peer reported (0 when none).
  uint32_t getScoreOfPeer(uint32_t peerId) const;
  // The accumulated score of the session peer the player plays on; 0 for a player on none.
  uint32_t getScoreOfPlayer(const Player& player) const;
  uint32_t getPeerCount() const { return m_peerCount; }
  const PeerScore& getPeer(uint32_t i) const { return peerScores[i < kMaxPeers ? i : 0]; }
  // The console's "multiplayer_score_render": 0, or 22 for a wrong argument (count).
  int onRenderCommand(const KtConsoleArgs& args, const char* line);

  // This device's messaging: the process's unless a test plays several peers before initialise.
  NetworkMessaging* network = nullptr;
  uint32_t localScore = 0;
  uint8_t renderScores = 0;

private:
  void onScore(const NetworkMessage& message);
  void onSessionChanged(MessageRecord*) { send(); }
  // Message 90 with the local score, when there is a local session peer.
  void send();
  void record(uint32_t peerId, uint32_t score);

  PeerScore peerScores[kMaxPeers];
  uint32_t m_peerCount = 0;
  MessageDelegate sessionDelegate{MessageDelegate::Callback::fromMember(this, &RaceScoreSystem::onSessionChanged)};
  bool m_registered = false;
  bool m_commandRegistered = false;
};
