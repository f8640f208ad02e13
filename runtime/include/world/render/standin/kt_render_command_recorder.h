// Stand-in render side of the proxies whose render objects land with later subsystems: it is
// the factory of their types on the renderer's real channel and keeps what each render object
// was told, in order. The null variant makes the objects and keeps nothing.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "render/kt_rn_object_factory.h"

#include <cstdint>

class KtIAllocPool;
class KtRenderer;

struct KtRenderCommand {
  uint32_t proxy = 0;
  uint32_t command = 0;
  uint32_t offset = 0;  // into the recorder's value bytes
  uint32_t size = 0;
};

class KtRenderCommandRecorder : public KtRnObjectFactory {
public:
  // recording false makes the null variant.
  KtRenderCommandRecorder(KtIAllocPool* pool, bool recording);
  ~KtRenderCommandRecorder() override;
  KtRenderCommandRecorder(const KtRenderCommandRecorder&) = delete;
  KtRenderCommandRecorder& operator=(const KtRenderCommandRecorder&) = delete;

  // Registers as the factory of every stand-in proxy type with renderer's services (particle
  // effects only when particles is set: otherwise the particle plug-in makes them); queries
  // then run the renderer's pending commands first. 17 or 28 from the services.
  [[nodiscard]] KtErrorCode attach(KtRenderer& renderer, bool particles = true);
  void detach();

  KtRnRenderObject* create(const void* description) override;
  void destroy(KtRnRenderObject* object) override;

  bool isRecording() const { return m_recording; }
  uint32_t count() const;
  const KtRenderCommand& at(uint32_t i) const { return m_commands[i]; }
  const uint8_t* valuesOf(const KtRenderCommand& c) const { return m_bytes.begin() + c.offset; }
  // Commands of one proxy and kind, counted.
  uint32_t countOf(uint32_t proxy, uint32_t command) const;
  // The last command of that kind of the proxy, null when none.
  const KtRenderCommand* lastOf(uint32_t proxy, uint32_t command) const;
  void clear();
  // Every command the render side was handed, kept or not.
  uint32_t received() const { return m_received; }

  // What the render objects report; 12 when the record cannot grow (the command is lost).
  KtErrorCode record(uint32_t proxy, uint32_t command, const void* values, uint32_t size);

private:
  // Runs what the update side has posted, so a query sees it.
  void sync() const;

  KtIAllocPool* m_pool;
  KtRenderer* m_renderer = nullptr;
  KtVector<KtRenderCommand> m_commands;
  KtVector<uint8_t> m_bytes;
  uint32_t m_received = 0;
  bool m_recording;
};
