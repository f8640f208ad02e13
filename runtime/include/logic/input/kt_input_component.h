// The "Input" component: gives a scene object one player's actions once input is assigned to
// it; the object's script reaches it as component.Input.
#pragma once

#include "base/text/kt_interned_name.h"
#include "world/kt_component_init_context.h"
#include "world/kt_game_component.h"

#include <cstdint>

class KtInputPlayer;
class KtInputSystemModule;

class KtInputComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr const char* kClassName = "Input";
  static constexpr uint32_t kNameCapacity = 128;

  KtInputComponent() = default;

  // Keeps the owner's instance name and id, and publishes itself to the object's script.
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;

  void setPlayer(KtInputPlayer* player) { m_player = player; }
  KtInputPlayer* getPlayer() const { return m_player; }
  // Cut to kNameCapacity - 1 characters.
  const char* getInstanceName() const { return m_instanceName; }
  const KtWorldObjectId& getWorldObjectId() const { return m_id; }
  void setEnabled(bool enabled) { m_enabled = enabled ? 1 : 0; }
  bool isEnabled() const { return m_enabled != 0; }

  // The player's values; 0 without a player, when disabled or for the empty name.
  float getActionValue(KtInternedName action) const;
  bool isActionDown(KtInternedName action) const;
  bool isActionPressed(KtInternedName action) const;
  bool isActionReleased(KtInternedName action) const;

private:
  bool isLive(KtInternedName action) const { return m_player != nullptr && m_enabled != 0 && action.isValid(); }

  KtInputPlayer* m_player = nullptr;
  char m_instanceName[kNameCapacity] = {};
  KtWorldObjectId m_id;
  uint8_t m_enabled = 1;
};

// Makes input components and keeps the module's list of them.
class KtInputComponentFactory : public KtGameComponentFactory {
public:
  explicit KtInputComponentFactory(KtInputSystemModule* module)
      : KtGameComponentFactory(KtInputComponent::s_typeInfo), m_module(module) {}
  // Null when the pool refuses or the module cannot list it.
  KtGameComponent* createComponent() override;
  [[nodiscard]] KtErrorCode destroyComponent(KtGameComponent* component) override;

private:
  KtInputSystemModule* m_module;
};
