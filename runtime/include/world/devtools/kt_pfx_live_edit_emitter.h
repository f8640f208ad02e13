// The live editor's emitter wrappers: each binds to one emitter description (a pack effect's) or
// one emitter instance (the preview's) and writes decoded parameter values into its settings.
#pragma once

#include "base/containers/kt_vector.h"
#include "render/particles/kt_pfx_emitter_description.h"

#include <cstdint>

class KtIAllocPool;
class KtRnAssetLookup;
struct KtPfxEmitterInstance;

// Value type codes of the sync requests.
enum KtPfxValueType : int32_t {
  kKtPfxBoolean = 0,
  kKtPfxUnsigned = 1,
  kKtPfxFloat = 2,
  kKtPfxFloat2 = 3,
  kKtPfxFloat3 = 4,
  kKtPfxBehaviour = 5,
  kKtPfxGradient = 6,
  kKtPfxResource = 7,
};

// Answers of the parameter operations, the numbers of the replies' statuses.
enum KtPfxEditResult : int32_t {
  kKtPfxEditOk = 0,
  kKtPfxEditInactive = 2,
  kKtPfxEditMissingEffect = 3,
  kKtPfxEditMissingEmitter = 4,
  kKtPfxEditMissingParameter = 6,
  kKtPfxEditTypeMismatch = 7,
  kKtPfxEditRequiresRebuild = 8,
};

class KtPfxLiveEditEmitter {
public:
  static constexpr uint32_t kBehaviourSlots = 16;
  // Bytes a value of each type code takes.
  static uint32_t valueSize(int32_t type);

  virtual ~KtPfxLiveEditEmitter() = default;
  KtPfxLiveEditEmitter(const KtPfxLiveEditEmitter&) = delete;
  KtPfxLiveEditEmitter& operator=(const KtPfxLiveEditEmitter&) = delete;

  // 1 after taking a user of the description's resource (its index becomes unset); 0 without a target.
  virtual int bind() = 0;
  // Gives the resource user back and clears the description.
  virtual void unbind() = 0;
  // 0 simple, 1 advanced.
  virtual uint32_t getComplexity() const = 0;
  // The preview's emitters store it as their instance's enabled flag; others ignore it.
  virtual void setEnabled(int32_t value) { (void)value; }
  // Re-aims the wrapper after its list moved: record is a description (pack effects) or an
  // emitter instance (the preview), position its place in its list.
  virtual void pointAt(void* record, uint32_t position) = 0;
  uint32_t getPosition() const { return m_position; }

  // 6 past the class's last parameter, 7 when type (or the value's length) is not the
  // parameter's, 8 for a complexity of the other kind, a missing resource or all 16 behaviour
  // slots taken; 0 after writing.
  int32_t setParameter(int32_t parameter, int32_t type, const uint8_t* value, uint32_t size);
  // 7 for a type other than 1; 0 when value names this wrapper's kind, else 8.
  int32_t checkComplexity(uint32_t value, int32_t type) const;

  // Advanced wrappers: behaviour slots in use and their mask.
  uint32_t getBehaviourCount() const { return m_behaviourCount; }
  uint32_t getBehaviourMask() const { return m_behaviourMask; }

protected:
  KtPfxLiveEditEmitter(KtRnAssetLookup* lookup, KtIAllocPool* pool);
  // An advanced wrapper of class T with its 16 behaviour slots prepared; null when the pool refuses.
  template <class T>
  static T* createWithSlots(KtRnAssetLookup* lookup, KtIAllocPool* pool);
  bool prepareSlots();
  // The description written to (the record itself, or the instance's); null while unaimed.
  virtual void* description() const { return m_record; }
  KtPfxSimpleEmitterDescription* simpleDescription() const;
  KtPfxAdvancedEmitterDescription* advancedDescription() const;
  KtPfxResourceReference* resource() const;
  void takeResourceUser();
  void dropResourceUser();
  // Writes one behaviour value into its slot (a knot count below 2 frees it); 0, 1 for a
  // damaged record, 8 when all slots are taken.
  int32_t writeBehaviour(KtPfxAdvancedEmitterDescription& description, KtPfxSetting& record, const uint32_t* words);
  void writeSlot(uint32_t slot, const uint32_t* words);
  void writeGradient(KtPfxAdvancedEmitterDescription& description, const uint32_t* words);
  int32_t writeResource(KtPfxResourceReference& reference, uint64_t id);
  // Reads an existing entry back into the 16 words of a behaviour value.
  static void readBehaviour(const KtPfxBehaviourEntry& entry, uint32_t* words);
  uint32_t lowestFreeSlot() const;

  KtRnAssetLookup* m_lookup;
  void* m_record = nullptr;  // description or emitter instance
  uint32_t m_position = 0;
  uint32_t m_behaviourCount = 0;
  uint32_t m_behaviourMask = 0;
  KtVector<KtPfxBehaviourEntry> m_slots;
};

// Wrappers of a pack effect's descriptions.
class KtPfxEditSimpleEmitter : public KtPfxLiveEditEmitter {
public:
  KtPfxEditSimpleEmitter(KtRnAssetLookup* lookup, KtIAllocPool* pool) : KtPfxLiveEditEmitter(lookup, pool) {}
  // Lets go of the resource user it took; the pack's description stays as edited.
  ~KtPfxEditSimpleEmitter() override;
  int bind() override;
  void unbind() override;
  uint32_t getComplexity() const override { return 0; }
  void pointAt(void* record, uint32_t position) override;

protected:
  bool m_bound = false;
};

class KtPfxEditAdvancedEmitter : public KtPfxEditSimpleEmitter {
public:
  // Null when the pool refuses the behaviour slots.
  static KtPfxEditAdvancedEmitter* create(KtRnAssetLookup* lookup, KtIAllocPool* pool);
  // Also hands the behaviour entries back to the description's own list, so the pack never
  // points into a freed wrapper.
  ~KtPfxEditAdvancedEmitter() override;
  // Takes over the description's behaviour entries into its slots.
  int bind() override;
  void unbind() override;
  uint32_t getComplexity() const override { return 1; }

private:
  friend class KtPfxLiveEditEmitter;
  KtPfxEditAdvancedEmitter(KtRnAssetLookup* lookup, KtIAllocPool* pool) : KtPfxEditSimpleEmitter(lookup, pool) {}
  void giveBehavioursBack();

  KtPfxBehaviourEntry* m_ownList = nullptr;
  uint32_t m_ownCapacity = 0;
};

// Wrappers of the preview's emitter instances (each owns a fresh description).
class KtPfxPreviewSimpleEmitter : public KtPfxLiveEditEmitter {
public:
  KtPfxPreviewSimpleEmitter(KtRnAssetLookup* lookup, KtIAllocPool* pool) : KtPfxLiveEditEmitter(lookup, pool) {}
  int bind() override;
  void unbind() override;
  uint32_t getComplexity() const override { return 0; }
  void setEnabled(int32_t value) override;
  void pointAt(void* record, uint32_t position) override;
  KtPfxEmitterInstance* instance() const { return static_cast<KtPfxEmitterInstance*>(m_record); }

protected:
  void* description() const override;
  // The instance's leading part (transform, running state) and its description are cleared.
  void clearInstance();
};

class KtPfxPreviewAdvancedEmitter : public KtPfxPreviewSimpleEmitter {
public:
  static KtPfxPreviewAdvancedEmitter* create(KtRnAssetLookup* lookup, KtIAllocPool* pool);
  // Starts with an empty behaviour list.
  int bind() override;
  void unbind() override;
  uint32_t getComplexity() const override { return 1; }

private:
  friend class KtPfxLiveEditEmitter;
  KtPfxPreviewAdvancedEmitter(KtRnAssetLookup* lookup, KtIAllocPool* pool) : KtPfxPreviewSimpleEmitter(lookup, pool) {}
};
