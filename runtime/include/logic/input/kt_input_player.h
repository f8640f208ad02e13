// One local player of the input module: its context in the input system, the control set it
// was given and its action queries; and the default assignment that hands connecting pads to
// players without a control set.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "logic/input/kt_input_control_id.h"

#include <cstdint>

class KtIAllocPool;
class KtInputSystem;

class KtInputPlayer {
public:
  KtInputPlayer(int32_t index, KtInputSystem* input) : m_index(index), m_input(input) {}
  virtual ~KtInputPlayer() = default;
  KtInputPlayer(const KtInputPlayer&) = delete;
  KtInputPlayer& operator=(const KtInputPlayer&) = delete;

  // A new context in the input system; its id is the player's input id.
  [[nodiscard]] KtErrorCode initialise();
  // Removes the context.
  [[nodiscard]] KtErrorCode shutdown();

  int32_t getPlayerIndex() const { return m_index; }
  uint32_t getInputId() const { return m_inputId; }
  bool hasControlSet() const { return m_hasControlSet != 0; }
  const KtInputControlId& getControlSet() const { return m_controlSet; }

  // Keeps the set (even when the input system refuses it) and binds it to the context.
  [[nodiscard]] KtErrorCode assignControlSet(const KtInputControlId& set);
  // Forgets the set here only: the context keeps its bindings.
  KtErrorCode clearControlSet();
  [[nodiscard]] KtErrorCode setActionMap(const char* map);

  float getActionValue(KtInternedName action) const;
  bool isActionDown(KtInternedName action) const;
  bool isActionPressed(KtInternedName action) const;
  bool isActionReleased(KtInternedName action) const;

private:
  int32_t m_index;
  KtInputSystem* m_input;
  uint32_t m_inputId = 0xFFFFFFFFu;
  uint8_t m_hasControlSet = 0;
  KtInputControlId m_controlSet;
};

// Gives a connecting pad to the first player without a control set, clears it from its player
// when it goes, and hands newly loaded maps to the players on their device.
class KtInputDefaultAssignment {
public:
  KtInputDefaultAssignment(KtIAllocPool* pool, KtInputSystem* input, KtVector<KtInputPlayer*>* players)
      : m_pool(pool), m_input(input), m_players(players) {}
  virtual ~KtInputDefaultAssignment();
  KtInputDefaultAssignment(const KtInputDefaultAssignment&) = delete;
  KtInputDefaultAssignment& operator=(const KtInputDefaultAssignment&) = delete;

  // Lists the connected control sets (their failure is returned) and subscribes both listeners.
  [[nodiscard]] KtErrorCode initialise();
  // Removes both listeners.
  void shutdown();

private:
  void onAssignment(int32_t assigned, uint32_t context, const KtInputControlId& set);
  void onMapLoaded(int32_t loaded, const char* map, KtInternedName device);

  KtIAllocPool* m_pool;
  KtInputSystem* m_input;
  KtVector<KtInputPlayer*>* m_players;
  bool m_listening = false;
};
