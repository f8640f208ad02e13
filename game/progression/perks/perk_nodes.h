// The nodes of the perk data file, loaded once and shared by every entrant, and the instances
// that keep an entrant's state while a perk runs (handlers, effects, repeaters, properties).
// Filters, instants and actions keep no state: the process machine runs them from the nodes.
#pragma once

#include "base/core/kt_object_type_info.h"

#include <cstdint>

class Entrant;
class KtIAllocPool;
class KtIXmlTreeNode;
class PerkNode;
class PerkNodesDatabase;
class PerkProcessMachine;
class PerkPropertiesWritableFlags;
class PerkPropertyValueSlot;

// The kinds of instances, so that actions find the children they act on.
enum class PerkInstanceKind : uint8_t { kHandler, kEffect, kRepeater, kPropertyFlag, kPropertyValue, kObject };

class PerkBase {
  KT_DECLARE_ROOT_TYPE()

public:
  struct Instance {
    virtual ~Instance() = default;
    virtual PerkInstanceKind kind() const = 0;
    Instance* prev = nullptr;  // the earlier sibling
    Instance* next = nullptr;
  };

  PerkBase() = default;
  virtual ~PerkBase() = default;
  PerkBase(const PerkBase&) = delete;
  PerkBase& operator=(const PerkBase&) = delete;
  // Stores the id, registers the node under it and reads the attributes.
  virtual void load(const KtIXmlTreeNode& element, uint32_t id, PerkNodesDatabase& database);
  // Takes the node out of the node map (nodes that are not kept there do nothing).
  virtual void unregister(PerkNodesDatabase& database);

  PerkBase* prevSibling = nullptr;
  PerkBase* nextSibling = nullptr;
  PerkNode* parent = nullptr;
  uint32_t id = 0;
  PerkBase* madeNext = nullptr;  // the database's chain of every node it made, for teardown
};

class PerkNode : public PerkBase {
  KT_DECLARE_TYPE()

public:
  struct Instance : PerkBase::Instance {
    ~Instance() override;
    // Appends at the end; children are walked from the last appended.
    void append(PerkBase::Instance* child);
    // Takes one child out of the list (it is not destroyed).
    void detach(PerkBase::Instance* child);
    PerkNode::Instance* parent = nullptr;
    PerkBase::Instance* children = nullptr;  // the last appended
    uint32_t childCount = 0;
    KtIAllocPool* pool = nullptr;  // where the children were made; the destructor frees them there
  };
  // Sets the child's parent; the process machine walks children from the last appended.
  void append(PerkBase* child);
  PerkBase* children = nullptr;  // the last appended
  uint32_t childCount = 0;
};

class PerkObject : public PerkNode {
  KT_DECLARE_TYPE()

public:
  void load(const KtIXmlTreeNode& element, uint32_t id, PerkNodesDatabase& database) override;
  void unregister(PerkNodesDatabase&) override {}
  uint32_t AddrId = 0;
};

class PerkHandler : public PerkNode {
  KT_DECLARE_TYPE()

public:
  // Listed in the machine's handlers (newest first) from creation until destroyed.
  struct Instance : PerkNode::Instance {
    explicit Instance(const PerkHandler* n, PerkProcessMachine* m = nullptr, Entrant* o = nullptr, int32_t v = 0);
    ~Instance() override;
    PerkInstanceKind kind() const override { return PerkInstanceKind::kHandler; }
    const PerkHandler* node;
    PerkProcessMachine* machine;
    Instance* machinePrev = nullptr;  // toward older handlers
    Instance* machineNext = nullptr;
    Entrant* owner;
    int32_t value;
  };
  static constexpr int32_t kNeverFires = 177;
  void load(const KtIXmlTreeNode& element, uint32_t id, PerkNodesDatabase& database) override;
  void unregister(PerkNodesDatabase&) override {}
  int32_t event = kNeverFires;
};

class PerkEffect : public PerkNode {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kMaxContexts = 3;
  // Plays from creation until it expires, is cancelled or replaced; a paused effect does not age.
  struct Instance : PerkNode::Instance {
    // Created playing at age 0 and listed in the machine's effects (machine may be null).
    Instance(const PerkEffect* n, PerkProcessMachine* m);
    ~Instance() override;
    PerkInstanceKind kind() const override { return PerkInstanceKind::kEffect; }
    // True once expired: playing, not persistent and older than its lifetime.
    bool update(float dt);
    const PerkEffect* node;
    PerkProcessMachine* machine;
    Entrant* owner = nullptr;  // the entrant whose perk started it
    int32_t value = 0;         // the instantiation value it was started with
    Instance* machinePrev = nullptr;  // the machine's effect list
    Instance* machineNext = nullptr;
    float age = 0.0f;
    bool playing = true;
  };
  void load(const KtIXmlTreeNode& element, uint32_t id, PerkNodesDatabase& database) override;
  void unregister(PerkNodesDatabase&) override {}
  int32_t Target = 0;
  float Lifetime = 0.0f;
  int32_t Duplication = 0;  // 0 replace, 1 single, other stack
  bool Persist = false;
  const char* Icon = "";
  uint32_t contextCount = 0;
  int32_t contexts[kMaxContexts] = {};
};

class PerkRepeater : public PerkNode {
  KT_DECLARE_TYPE()

public:
  struct Instance : PerkNode::Instance {
    // Armed and active; listed in the machine's repeaters (newest first) until destroyed.
    explicit Instance(const PerkRepeater* n, PerkProcessMachine* m = nullptr, Entrant* o = nullptr, int32_t v = 0);
    ~Instance() override;
    PerkInstanceKind kind() const override { return PerkInstanceKind::kRepeater; }
    // The first update fires at once unless the initial tick is disabled.
    void arm();
    // Whether the repeater fires in this update (at most once); away players' repeaters wait.
    bool tick(float dt, bool ownerAway);
    const PerkRepeater* node;
    PerkProcessMachine* machine;
    Instance* machinePrev = nullptr;
    Instance* machineNext = nullptr;
    Entrant* owner;
    int32_t value;
    float timer = 0.0f;
    bool active = true;
  };
  void load(const KtIXmlTreeNode& element, uint32_t id, PerkNodesDatabase& database) override;
  void unregister(PerkNodesDatabase&) override {}
  float Delay = 0.0f;
  bool DisableInitialTick = false;
};

class PerkFilter : public PerkNode {
  KT_DECLARE_TYPE()

public:
  void unregister(PerkNodesDatabase&) override {}
  virtual bool test(const Entrant* entrant) const = 0;
  virtual int32_t target() const { return 0; }
};

class PerkFilterDice : public PerkFilter {
  KT_DECLARE_TYPE()

public:
  void load(const KtIXmlTreeNode& element, uint32_t id, PerkNodesDatabase& database) override;
  bool test(const Entrant* entrant) const override;
  float Chance = 0.0f;  // percent, 0-100
};

class PerkFilterFlag : public PerkFilter {
  KT_DECLARE_TYPE()

public:
  void load(const KtIXmlTreeNode& element, uint32_t id, PerkNodesDatabase& database) override;
  // Test 1: the readable flag is set; any other test: it is clear.
  bool test(const Entrant* entrant) const override;
  int32_t target() const override { return Target; }
  int32_t Target = 0;
  uint32_t Flag = 0;
  int32_t Test = 0;
};

class PerkFilterProperty : public PerkFilter {
  KT_DECLARE_TYPE()

public:
  void load(const KtIXmlTreeNode& element, uint32_t id, PerkNodesDatabase& database) override;
  // The readable value against Value: 0 ==, 1 !=, 2 >, 3 >=, 4 <, 5 <=; other tests never pass.
  bool test(const Entrant* entrant) const override;
  int32_t target() const override { return Target; }
  int32_t Target = 0;
  uint32_t Property = 0;
  int32_t Test = 0;
  float Value = 0.0f;
};

class PerkInstant : public PerkBase {
  KT_DECLARE_TYPE()

public:
  void load(const KtIXmlTreeNode& element, uint32_t id, PerkNodesDatabase& database) override;
  void unregister(PerkNodesDatabase&) override {}
  // The plain instant (an unknown "Type") does nothing.
  virtual void execute(Entrant* target, Entrant* source) const;
  int32_t Target = 0;
};

class PerkAction : public PerkBase {
  KT_DECLARE_TYPE()

public:
  void load(const KtIXmlTreeNode& element, uint32_t id, PerkNodesDatabase& database) override;
  void unregister(PerkNodesDatabase&) override {}
  // Acts on the effect instance while the machine still lists it; nothing otherwise.
  void apply(PerkEffect::Instance* effect, PerkProcessMachine& machine) const;
  bool Override = false;
  int32_t Target = 0;  // a context id

protected:
  virtual void act(PerkEffect::Instance& effect, PerkProcessMachine& machine) const = 0;
};

// For an entrant simulated here: destroys the effect's children, then the effect.
class PerkActionCancel : public PerkAction {
  KT_DECLARE_TYPE()

protected:
  void act(PerkEffect::Instance& effect, PerkProcessMachine& machine) const override;
};

// Every stack below its size counts one more.
class PerkActionKick : public PerkAction {
  KT_DECLARE_TYPE()

protected:
  void act(PerkEffect::Instance& effect, PerkProcessMachine& machine) const override;
};

// A playing effect stops: repeaters inactive, properties removed; it does not age.
class PerkActionPause : public PerkAction {
  KT_DECLARE_TYPE()

protected:
  void act(PerkEffect::Instance& effect, PerkProcessMachine& machine) const override;
};

// A stopped effect plays again: inactive repeaters re-armed and active, properties applied.
class PerkActionPlay : public PerkAction {
  KT_DECLARE_TYPE()

protected:
  void act(PerkEffect::Instance& effect, PerkProcessMachine& machine) const override;
};

// Age 0 and every repeater re-armed.
class PerkActionReset : public PerkAction {
  KT_DECLARE_TYPE()

protected:
  void act(PerkEffect::Instance& effect, PerkProcessMachine& machine) const override;
};

// Every stack's count := min(StackSize, Value), compared unsigned.
class PerkActionSetStack : public PerkAction {
  KT_DECLARE_TYPE()

public:
  void load(const KtIXmlTreeNode& element, uint32_t id, PerkNodesDatabase& database) override;
  uint32_t Value = 0;

protected:
  void act(PerkEffect::Instance& effect, PerkProcessMachine& machine) const override;
};

class PerkProperty : public PerkBase {
  KT_DECLARE_TYPE()

public:
  // Contributes only while applied.
  struct Instance : PerkBase::Instance {
    virtual void apply() = 0;
    virtual void remove() = 0;
    bool applied = true;
  };
  // A property whose code was not found has nothing to act on: the loader drops it.
  virtual bool isUsable() const = 0;
};

class PerkPropertyFlag : public PerkProperty {
  KT_DECLARE_TYPE()

public:
  // Made applied: raises its flag when Checked, else lowers it; the destructor undoes that.
  struct Instance : PerkProperty::Instance {
    Instance(const PerkPropertyFlag* n, PerkPropertiesWritableFlags* f);
    ~Instance() override { remove(); }
    PerkInstanceKind kind() const override { return PerkInstanceKind::kPropertyFlag; }
    void apply() override;
    void remove() override;
    const PerkPropertyFlag* node;
    PerkPropertiesWritableFlags* flags;
  };
  static constexpr int32_t kNotFound = 32;
  void load(const KtIXmlTreeNode& element, uint32_t id, PerkNodesDatabase& database) override;
  bool isUsable() const override { return flag >= 0 && flag < kNotFound; }
  int32_t flag = kNotFound;
  bool Checked = true;
};

class PerkPropertyValue : public PerkProperty {
  KT_DECLARE_TYPE()

public:
  enum Op : int32_t { kOverride = 0, kAdd = 1, kPercent = 2, kClamp = 3 };
  // Listed in its slot by Op from creation; the destructor takes it out. Each change recomputes.
  struct Instance : PerkProperty::Instance {
    Instance(const PerkPropertyValue* n, PerkPropertyValueSlot* s) : node(n), slot(s) {}
    ~Instance() override;
    PerkInstanceKind kind() const override { return PerkInstanceKind::kPropertyValue; }
    void apply() override;
    void remove() override;
    virtual float contribution() const { return node->Value; }
    const PerkPropertyValue* node;
    PerkPropertyValueSlot* slot;
    Instance* listPrev = nullptr;  // toward older instances of the slot's list
    Instance* listNext = nullptr;  // toward newer
  };
  static constexpr int32_t kNotFound = 97;
  void load(const KtIXmlTreeNode& element, uint32_t id, PerkNodesDatabase& database) override;
  bool isUsable() const override { return slot >= 0 && slot < kNotFound; }
  // A new instance in pool, listed in slot (which recomputes); null without memory.
  virtual Instance* createInstance(KtIAllocPool* pool, PerkPropertyValueSlot* slot) const = 0;
  int32_t Op = 4;
  int32_t slot = kNotFound;
  float Value = 0.0f;
  bool StackMultiplicatively = false;
  bool IsMinimum = false;
};

class PerkPropertyValueDefault : public PerkPropertyValue {
  KT_DECLARE_TYPE()

public:
  Instance* createInstance(KtIAllocPool* pool, PerkPropertyValueSlot* slot) const override;
};

class PerkPropertyValueStack : public PerkPropertyValue {
  KT_DECLARE_TYPE()

public:
  // Contributes count x Value; count moves between StackValue and StackSize.
  struct StackInstance : PerkPropertyValue::Instance {
    StackInstance(const PerkPropertyValueStack* n, PerkPropertyValueSlot* s)
        : Instance(n, s), count(n->StackValue) {}
    float contribution() const override { return static_cast<float>(count) * node->Value; }
    int32_t count;
  };
  void load(const KtIXmlTreeNode& element, uint32_t id, PerkNodesDatabase& database) override;
  Instance* createInstance(KtIAllocPool* pool, PerkPropertyValueSlot* slot) const override;
  int32_t StackSize = 0;
  int32_t StackValue = 0;
};

// Attribute reading as the perk data file writes it.
namespace PerkAttributes {
// Unsigned by prefix ("0x" hex, leading 0 octal, else decimal); false (out unchanged) when
// missing or without digits.
bool readUInt(const KtIXmlTreeNode& element, const char* name, uint32_t& out);
bool readInt(const KtIXmlTreeNode& element, const char* name, int32_t& out);
// The longest leading decimal number, 0 when there is none; false only when missing.
bool readFloat(const KtIXmlTreeNode& element, const char* name, float& out);
// "true"/"1", "false"/"0"; any other text leaves out.
bool readBool(const KtIXmlTreeNode& element, const char* name, bool& out);
// Character i being '|' sets bit i, for positions 0..positions-1; missing places are clear.
uint32_t readFlagPicture(const KtIXmlTreeNode& element, const char* name, uint32_t positions);
// Calls piece for each non-empty piece between '|' within the first 255 characters; the count.
template <class F>
uint32_t forEachPiece(const char* text, F piece);
} // namespace PerkAttributes

template <class F>
uint32_t PerkAttributes::forEachPiece(const char* text, F piece) {
  if (text == nullptr) return 0;
  char buffer[256];
  uint32_t length = 0;
  while (length < 255 && text[length] != '\0') buffer[length] = text[length], ++length;
  buffer[length] = '\0';
  uint32_t count = 0;
  for (char* start = buffer; *start != '\0';) {
    char* end = start;
    while (*end != '\0' && *end != '|') ++end;
    const bool last = *end == '\0';
    *end = '\0';
    if (end != start) piece(static_cast<const char*>(start)), ++count;
    if (last) break;
    start = end + 1;
  }
  return count;
}
