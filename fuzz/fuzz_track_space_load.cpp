// A track-space document (text or binary XML) loaded and finalised into track space 0 with the
// test splines' spline set, queried once, then unloaded.
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_reader.h"
#include "track/track_space.h"
#include "track/track_space_system.h"
#include "track/track_space_volume.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {
const char kSplines[] =
    "<rootnode><TrackSpaceSpline name=\"main\"><Knot x=\"100\"/><Knot z=\"100\"/><Knot x=\"-100\"/>"
    "<Knot z=\"-100\"/></TrackSpaceSpline><TrackSpaceSpline name=\"shortcut_1\"><Knot x=\"100\"/>"
    "<Knot x=\"70\" z=\"70\"/></TrackSpaceSpline></rootnode>";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KtIAllocPool& pool = KtMemorySystem::getDefault();
  TrackSpaceSystem system;
  if (system.create(&pool, &pool) != 0) return 0;
  KtMemoryReadStream splineStream(kSplines, sizeof(kSplines) - 1);
  KtXmlReader splineReader(&splineStream, &pool, 2048);
  (void)system.loadSplines(splineReader);
  KtMemoryReadStream stream(data, static_cast<uint32_t>(size));
  KtXmlReader reader(&stream, &pool, 4096);
  (void)system.loadTrackSpace(0, reader);  // a failure is logged; what remains must hold up
  TrackSpace& space = *system.getTrackSpace(0);
  KtMatrix4 at;
  TrackSpaceVolume* hint = space.findVolume(0, 0, 0);
  (void)space.getTransformAtDistance(at, 12.5f, hint);
  (void)space.getTrackDistance(at, hint);
  (void)space.findVolumeAtDistance(3.0f, hint);
  system.unloadTrackSpace(0);
  system.unloadSplines();
  (void)system.shutdown();
  return 0;
}
