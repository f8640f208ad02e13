// The recording render side: one render object per proxy, each reporting its commands.
#include "world/render/standin/kt_render_command_recorder.h"

#include "base/core/memory/kt_pool_new.h"
#include "render/kt_renderer.h"
#include "render/kt_rn_command_channel.h"
#include "render/kt_rn_command_queue.h"
#include "render/kt_rn_services.h"
#include "world/render/standin/kt_render_proxies.h"

#include <cstring>

namespace {

// Knows its proxy's id from the envelope of its create command.
class RecordingObject final : public KtRnRenderObject {
public:
  RecordingObject(KtRenderCommandRecorder& recorder, uint32_t id) : m_recorder(recorder), m_id(id) {}
  void execute(const KtRnCommandHeader* header, const void* payload) override {
    KtRenderEnvelope envelope;
    // The payload begins with the envelope that KtRenderProxy::post wrote, and the values follow
    // directly; envelope.size counts those values only. Copying the envelope out means the payload
    // needs no particular alignment.
    std::memcpy(&envelope, payload, sizeof(envelope));
    (void)m_recorder.record(m_id, header->kind, static_cast<const uint8_t*>(payload) + sizeof(envelope), envelope.size);
  }
  uint32_t id() const { return m_id; }

private:
  // Must outlive this object, since execute reports each command to it.
  KtRenderCommandRecorder& m_recorder;
  uint32_t m_id;
};

// The types attach registers this recorder for; an entry here is what makes a proxy type reach
// create.
const KtObjectTypeInfo* const kTypes[] = {
    &KtStandInNewModel::s_typeInfo,  &KtStandInModel::s_typeInfo,
    &KtStandInMeshGroup::s_typeInfo, &KtRenderParticleEffect::s_typeInfo,
};

} // namespace

KtRenderCommandRecorder::KtRenderCommandRecorder(KtIAllocPool* pool, bool recording)
    : m_pool(pool), m_commands(pool), m_bytes(pool), m_recording(recording) {}

KtRenderCommandRecorder::~KtRenderCommandRecorder() { detach(); }

KtErrorCode KtRenderCommandRecorder::attach(KtRenderer& renderer, bool particles) {
  KtRnServices* services = renderer.services();
  KT_FAIL_IF(services == nullptr, KtErr::kMissingObject, "render recorder: the renderer has no services");
  // With particles false the particle type is skipped, and the recorder creates no objects for it.
  for (const KtObjectTypeInfo* type : kTypes) {
    if (!particles && type == &KtRenderParticleEffect::s_typeInfo) continue;
    if (KtErrorCode code = services->registerFactory(type, this)) return code;
  }
  // Set only once every registration has succeeded; detach and sync treat a null renderer as not
  // attached.
  m_renderer = &renderer;
  return 0;
}

void KtRenderCommandRecorder::detach() {
  // Makes a repeated call harmless, so the destructor can run after an explicit detach. While
  // attached, the renderer must stay alive, because its services are asked for here.
  if (m_renderer == nullptr) return;
  if (KtRnServices* services = m_renderer->services()) services->unregisterFactory(this);
  m_renderer = nullptr;
}

// Receives the block that KtRenderProxy::wrap built: the envelope, then the description bytes. The
// object takes its id from that envelope, so its later records carry the same id as the proxy.
// When the pool has no room, null is returned and no create command is recorded.
KtRnRenderObject* KtRenderCommandRecorder::create(const void* description) {
  KtRenderEnvelope envelope;
  std::memcpy(&envelope, description, sizeof(envelope));
  auto* object = ktPoolNew<RecordingObject>(m_pool, *this, envelope.id);
  if (object != nullptr) (void)record(envelope.id, KtRnCommandKind::kCreate, static_cast<const uint8_t*>(description) + sizeof(envelope), envelope.size);
  return object;
}

void KtRenderCommandRecorder::destroy(KtRnRenderObject* object) {
  // The cast holds because create makes nothing but RecordingObject. The destroy command is
  // recorded before the delete, as the id is read from the object.
  auto* recording = static_cast<RecordingObject*>(object);
  (void)record(recording->id(), KtRnCommandKind::kDestroy, nullptr, 0);
  ktPoolDelete(m_pool, recording);
}

KtErrorCode KtRenderCommandRecorder::record(uint32_t proxy, uint32_t command, const void* values, uint32_t size) {
  // Counts every command that arrives, whether or not it is kept.
  ++m_received;
  if (!m_recording) return 0;
  const uint32_t offset = m_bytes.count();
  const uint32_t need = offset + size;
  // Room in both arrays comes first, so a failure leaves neither half filled. The byte array at
  // least doubles from 256; the command list starts at 16 and then doubles, so the 17th command
  // makes it 32.
  if (need > m_bytes.capacity()) {
    uint32_t grown = m_bytes.capacity() * 2;
    if (grown < need) grown = need < 256 ? 256 : need;
    if (KtErrorCode code = m_bytes.setCapacity(grown, KtVector<uint8_t>::kUnbounded)) return code;
  }
  if (m_commands.count() == m_commands.capacity()) {
    const uint32_t grown = m_commands.capacity() < 16 ? 16 : m_commands.capacity() * 2;
    if (KtErrorCode code = m_commands.setCapacity(grown, KtVector<KtRenderCommand>::kUnbounded)) return code;
  }
  const auto* bytes = static_cast<const uint8_t*>(values);
  for (uint32_t i = 0; i < size; ++i) (void)m_bytes.append(bytes[i]);  // capacity reserved above
  return m_commands.append(KtRenderCommand{proxy, command, offset, size});
}

// Posted commands wait in the renderer's queue until processCommands hands them to execute. Every
// query calls this first; otherwise a count taken right after a post would miss it. When detached
// it does nothing, and queries answer from what was already recorded.
void KtRenderCommandRecorder::sync() const {
  if (m_renderer != nullptr && m_renderer->channel() != nullptr && m_renderer->channel()->queue().pendingBytes() != 0)
    m_renderer->processCommands();
}

uint32_t KtRenderCommandRecorder::count() const {
  sync();
  return m_commands.count();
}

uint32_t KtRenderCommandRecorder::countOf(uint32_t proxy, uint32_t command) const {
  sync();
  uint32_t n = 0;
  for (const KtRenderCommand& c : m_commands)
    if (c.proxy == proxy && c.command == command) ++n;
  return n;
}

const KtRenderCommand* KtRenderCommandRecorder::lastOf(uint32_t proxy, uint32_t command) const {
  sync();
  for (uint32_t i = m_commands.count(); i > 0; --i)
    if (m_commands[i - 1].proxy == proxy && m_commands[i - 1].command == command) return &m_commands[i - 1];
  return nullptr;
}

void KtRenderCommandRecorder::clear() {
  // Runs the waiting commands first so that they are dropped too, instead of turning up in the
  // list after the clear.
  sync();
  m_commands.clear();
  m_bytes.clear();
}
