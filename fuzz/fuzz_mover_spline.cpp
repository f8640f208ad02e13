// A spline mover's asset as a peer's data package would bring it: the knots read from the
// document, then the mover placed along them at a few positions with either interpolation; the
// same document as a path component's asset, measured and walked both ways.
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_reader.h"
#include "camera_audio/world_animation/mover_base_component.h"
#include "camera_audio/world_animation/spline_animation_component.h"
#include "camera_audio/world_animation/spline_mover_component.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  KtIAllocPool& pool = KtMemorySystem::getDefault();
  KtMemoryReadStream stream(data, static_cast<uint32_t>(size));
  KtXmlReader reader(&stream, &pool, 4096);
  SplineMoverComponent mover(nullptr, &pool);
  MoverBaseComponent settings;
  mover.settings = &settings;
  (void)SplineMoverComponent::readKnots(reader, mover.knots, mover.closed);
  if (mover.knots.count() > SplineMoverComponent::kMaxKnots + 1) __builtin_trap();
  mover.segmentCount = mover.knots.count() > 0 ? static_cast<float>(mover.knots.count() - 1) : 0.0f;
  mover.AnimationTime = 1.0f;
  for (const char* interpolation : {"linear", "catmull rom"}) {
    std::strncpy(mover.Interpolation, interpolation, sizeof(mover.Interpolation) - 1);
    for (float at : {0.0f, 0.5f, mover.segmentCount * 0.5f, mover.segmentCount}) (void)mover.pointAt(at);
  }
  settings.running = 1;
  mover.update(0.25f);
  mover.update(0.75f);
  SplineAnimationComponent path(&pool);
  for (const char* interpolation : {"linear", ""}) {
    path.setInterpolation(interpolation);
    (void)stream.rewind();
    (void)path.readKnots(reader);
    const float length = path.getTotalLength();
    if (path.getKnotCount() > SplineMoverComponent::kMaxKnots) __builtin_trap();
    KtVector4 point;
    for (float t : {0.0f, 0.3f, 0.999f, 1.0f})
      for (float d : {-length, -1.0f, 0.5f, length}) (void)path.advance(t, d, point);
    (void)path.evaluate(0.5f, point);
  }
  return 0;
}
