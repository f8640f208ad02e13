// The render-side twin of an update-side particle effect: it runs the effect's commands in
// posting order on its current instance and on the earlier instances it left finishing.
#pragma once

#include "base/containers/kt_vector.h"
#include "render/kt_rn_object_factory.h"

#include <cstdint>

class KtIAllocPool;
class KtRnParticleEffectInstance;
class KtRnParticlePlugin;

// Payload of the create and set-effect commands: pack id (low word first) and a name.
struct KtParticleEffectDescription {
  uint64_t pack;
  char name[32];
};
static_assert(sizeof(KtParticleEffectDescription) == 40, "the commands' payload");

// Command kinds of particle effects.
namespace KtParticleEffectCommand {
inline constexpr uint32_t kSetEffect = 2, kRenew = 3, kRelease = 4, kStart = 5, kResume = 6, kPause = 7, kStop = 8,
                          kKill = 9, kSetTransform = 10, kSetTransformAll = 11, kSetParameter = 12,
                          kSetPlayerMask = 13;
} // namespace KtParticleEffectCommand

class KtRnParticleEffectObject final : public KtRnRenderObject {
public:
  KtRnParticleEffectObject(KtRnParticlePlugin& plugin, KtIAllocPool* allocator);
  // Kills the current and every finishing instance, releases the current one and cuts the
  // finishing entries loose.
  ~KtRnParticleEffectObject() override;

  // Payloads follow the 16-byte envelope {proxy id, values' size, 0, 0}.
  void execute(const KtRnCommandHeader* header, const void* payload) override;
  // As the create command: a new instance of the described effect, the name lower-cased.
  void create(const KtParticleEffectDescription& description);

  KtRnParticleEffectInstance* instance() const { return m_instance; }
  uint64_t packId() const { return m_pack; }
  uint32_t effectId() const { return m_effect; }
  uint32_t finishingCount() const { return m_finishing.count(); }
  uint32_t finishingIndex(uint32_t i) const { return m_finishing[i]; }

private:
  void run(uint32_t kind, const uint8_t* values, uint32_t size);
  // Hands a current instance with live particles to the plug-in to finish, else destroys it.
  void releaseInstance();
  void kill(KtRnParticleEffectInstance* instance);
  static void onRemoved(void* owner, uint32_t index);
  static void onMoved(void* owner, uint32_t from, uint32_t to);

  KtRnParticlePlugin& m_plugin;
  KtRnParticleEffectInstance* m_instance = nullptr;
  uint64_t m_pack = 0;
  uint32_t m_effect = 0;
  KtVector<uint32_t> m_finishing;
};

class KtRnParticleEffectObjectFactory final : public KtRnObjectFactory {
public:
  KtRnParticleEffectObjectFactory(KtRnParticlePlugin& plugin, KtIAllocPool* allocator)
      : m_plugin(plugin), m_allocator(allocator) {}
  // The description follows the envelope; the object is made even when its effect is not.
  KtRnRenderObject* create(const void* description) override;
  void destroy(KtRnRenderObject* object) override;

private:
  KtRnParticlePlugin& m_plugin;
  KtIAllocPool* m_allocator;
};
