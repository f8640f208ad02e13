// Render-camera commands on both sides, and the plug-in that makes the render objects.
#include "render/kt_render_camera.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/math/kt_matrix4.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_rn_command_queue.h"

#include <cstring>

// Carries camera settings from the update side to a pipeline camera on the render side.
// KtRenderCamera copies each setting into a posted command, and KtRnCamera::execute unpacks it
// with the same structs and hands it to the pipeline. The camera must be bound by name first,
// because the other commands act on the camera that the last bind found. KtRnCameraPlugin
// registers itself as the factory that creates and destroys the render-side objects.
KT_DEFINE_TYPE(KtRenderCamera, "RICamera", &KtIRnInterface::s_typeInfo);

namespace {

struct Perspective {
  float fov, nearClip, farClip;
  uint32_t flag;
};
struct Orthographic {
  float left, right, bottom, top, nearClip, farClip;
};

} // namespace

KtRenderCamera::KtRenderCamera(KtRnCommandChannel* channel) : KtIRnInterface(channel, &s_typeInfo, nullptr, 0) {}

// Sends a fixed 16-byte, zero-filled copy, so name need not outlive the call. Names are cut to 15
// characters: "main_camera_left" arrives as "main_camera_lef".
void KtRenderCamera::setPipelineCamera(const char* name) {
  char copy[16] = {};
  std::strncpy(copy, name, sizeof(copy) - 1);
  if (void* payload = post(kSetPipelineCamera, sizeof(copy))) std::memcpy(payload, copy, sizeof(copy));
}

void KtRenderCamera::setTransform(const KtMatrix4& transform) {
  if (void* payload = post(kSetTransform, sizeof(transform))) std::memcpy(payload, &transform, sizeof(transform));
}

void KtRenderCamera::setPerspective(float fovDegrees, float nearClip, float farClip, uint32_t flag) {
  const Perspective values{fovDegrees, nearClip, farClip, flag};
  if (void* payload = post(kSetPerspective, sizeof(values))) std::memcpy(payload, &values, sizeof(values));
}

void KtRenderCamera::setOrthographic(float left, float right, float bottom, float top, float nearClip, float farClip) {
  const Orthographic values{left, right, bottom, top, nearClip, farClip};
  if (void* payload = post(kSetOrthographic, sizeof(values))) std::memcpy(payload, &values, sizeof(values));
}

void KtRnCamera::execute(const KtRnCommandHeader* header, const void* payload) {
  if (header->kind == KtRenderCamera::kSetPipelineCamera) {
    char name[16];
    std::memcpy(name, payload, sizeof(name));
    name[15] = 0;  // a name without its NUL ends at the payload
    // a name the pipeline lacks unbinds: later commands are dropped until a bind finds one
    m_camera = m_pipeline != nullptr ? m_pipeline->findCamera(name) : nullptr;
    // The test on driven limits the log line to the first bind of a pipeline camera.
    if (m_camera != nullptr && m_camera->driven == 0) {
      m_camera->driven = 1;
      KtLog::outputArgs("RENDER", "render camera drives pipeline camera '%s'\n", m_camera->name.c_str());
    }
    return;
  }
  if (m_camera == nullptr) return;
  if (header->kind == KtRenderCamera::kSetTransform) {
    KtMatrix4 transform;
    std::memcpy(&transform, payload, sizeof(transform));
    KtRenderPipeline::setCameraWorldMatrix(m_camera, transform);
  } else if (header->kind == KtRenderCamera::kSetPerspective) {
    // The low byte of flag is what gets through to the pipeline: 0x101 arrives as 1.
    Perspective values;
    std::memcpy(&values, payload, sizeof(values));
    // a fov at or below 0 is refused and logged by the pipeline; the camera keeps its lens
    (void)KtRenderPipeline::setPerspective(m_camera, values.fov, values.nearClip, values.farClip, 1.0f,
                                           uint8_t(values.flag & 0xFFu));
  } else if (header->kind == KtRenderCamera::kSetOrthographic) {
    // The payload order is left, right, bottom, top, while the pipeline call takes left, top,
    // right, bottom.
    Orthographic v;
    std::memcpy(&v, payload, sizeof(v));
    KtRenderPipeline::setOrthographic(m_camera, v.left, v.top, v.right, v.bottom, v.nearClip, v.farClip);
  }
}

KtRnCameraPlugin::KtRnCameraPlugin(KtRnServices& services, KtIAllocPool* allocator, KtRenderPipeline* pipeline)
    : m_services(services), m_allocator(allocator != nullptr ? allocator : services.getAllocator()),
      m_pipeline(pipeline) {
  m_registered = services.addPlugin(this);
  // The factory is registered after the plug-in itself was accepted; the first non-zero code is
  // the one kept and logged.
  if (m_registered == 0) m_registered = services.registerFactory(&KtRenderCamera::s_typeInfo, this);
  if (m_registered != 0) KtLog::outputArgs("ENGINE", "render cameras: not registered (code %d)\n", m_registered);
}

KtRnCameraPlugin::~KtRnCameraPlugin() {
  m_services.unregisterFactory(this);
  (void)m_services.removePlugin(this);  // absent only when the registration failed
}

// The payload is ignored because KtRenderCamera posts its create command without one. With a null
// pipeline the object still exists, but its binds find no camera.
KtRnRenderObject* KtRnCameraPlugin::create(const void*) { return ktPoolNew<KtRnCamera>(m_allocator, m_pipeline); }

void KtRnCameraPlugin::destroy(KtRnRenderObject* object) {
  if (object != nullptr) ktPoolDelete(m_allocator, static_cast<KtRnCamera*>(object));
}
