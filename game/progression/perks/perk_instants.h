// The instants of perks: one-off actions on a target entrant (power-ups, Stars, experience,
// damage, repairs, boosts). The plain PerkInstant of an unknown "Type" does nothing.
#pragma once

#include "progression/perks/perk_nodes.h"

// The feedback event of an instant, posted on the bus for the kart's status icons and the HUD.
struct MessagePerkInstantEffectTriggered {
  enum Feedback : int32_t { kGood = 0, kBad = 1, kCoins = 2 };
  Entrant* target = nullptr;
  int32_t code = 0;
  int32_t feedback = kGood;
};

namespace PerkInstants {
// The instant of a "Type" in pool: a plain one for an unknown type; null without memory.
PerkInstant* make(const char* type, KtIAllocPool* pool);
// The feedback events posted (the bus's subscribers see the same); tests read the last one.
const MessagePerkInstantEffectTriggered& lastFeedback();
uint32_t feedbackCount();
} // namespace PerkInstants

class PerkInstantAwardPowerup : public PerkInstant {
  KT_DECLARE_TYPE()

public:
  void load(const KtIXmlTreeNode& element, uint32_t id, PerkNodesDatabase& database) override;
  void execute(Entrant* target, Entrant* source) const override;
  int32_t Option = 0;
  bool StackUp = false;
};

class PerkInstantAwardStars : public PerkInstant {
  KT_DECLARE_TYPE()

public:
  void load(const KtIXmlTreeNode& element, uint32_t id, PerkNodesDatabase& database) override;
  void execute(Entrant* target, Entrant* source) const override;
  int32_t Award = 0;
};

class PerkInstantAwardXP : public PerkInstant {
  KT_DECLARE_TYPE()

public:
  void load(const KtIXmlTreeNode& element, uint32_t id, PerkNodesDatabase& database) override;
  void execute(Entrant* target, Entrant* source) const override;
  int32_t Amount = 0;
};

class PerkInstantClearInventory : public PerkInstant {
  KT_DECLARE_TYPE()

public:
  void execute(Entrant* target, Entrant* source) const override;
};

class PerkInstantDamage : public PerkInstant {
  KT_DECLARE_TYPE()

public:
  void load(const KtIXmlTreeNode& element, uint32_t id, PerkNodesDatabase& database) override;
  void execute(Entrant* target, Entrant* source) const override;
  uint32_t Amount = 0;
};

class PerkInstantDeductStars : public PerkInstant {
  KT_DECLARE_TYPE()

public:
  void load(const KtIXmlTreeNode& element, uint32_t id, PerkNodesDatabase& database) override;
  void execute(Entrant* target, Entrant* source) const override;
  uint32_t Amount = 0;
};

class PerkInstantFirePowerup : public PerkInstant {
  KT_DECLARE_TYPE()

public:
  void load(const KtIXmlTreeNode& element, uint32_t id, PerkNodesDatabase& database) override;
  void execute(Entrant* target, Entrant* source) const override;
  int32_t Option = 0;
};

class PerkInstantRecover : public PerkInstant {
  KT_DECLARE_TYPE()

public:
  void load(const KtIXmlTreeNode& element, uint32_t id, PerkNodesDatabase& database) override;
  void execute(Entrant* target, Entrant* source) const override;
  uint32_t Amount = 0;
};

class PerkInstantStealPowerup : public PerkInstant {
  KT_DECLARE_TYPE()

public:
  void execute(Entrant* target, Entrant* source) const override;
};

class PerkInstantTriggerBoost : public PerkInstant {
  KT_DECLARE_TYPE()

public:
  void load(const KtIXmlTreeNode& element, uint32_t id, PerkNodesDatabase& database) override;
  void execute(Entrant* target, Entrant* source) const override;
  int32_t Option = 0;
};
