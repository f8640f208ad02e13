// A line element read through the attribute binding into a spline, which is then measured,
// sampled, filed in a small grid and queried; the same element through a binding of every type; and
// the input as an AI spline document whose racing lines are then prepared.
#include "ai/ai_spline_set.h"
#include "ai/spline.h"
#include "ai/ai_route_source.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_attribute_binding.h"
#include "base/xml/kt_xml_reader.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {
// Volumes of 50 units along x; enough to file a line that stays near the axis.
class StripSpace : public AIRouteSource {
public:
  // Volumes are only addresses in m_cells, used as identities and never read through here. x = 120
  // gives cell 2, and anything below 800 stays within cell 15. The negated test also turns away
  // NaN, for which both comparisons are false, before the conversion to int, where it would be
  // undefined.
  TrackSpaceVolume* findSplineVolumeAt(const KtVector3& p) const override {
    if (!(p.x >= 0.0f && p.x < 800.0f)) return nullptr;
    return reinterpret_cast<TrackSpaceVolume*>(const_cast<char*>(&m_cells[static_cast<int>(p.x / 50.0f)]));
  }
  TrackSpaceVolume* testSplineVolumeContains(const KtVector3& p, TrackSpaceVolume* v) const override {
    return findSplineVolumeAt(p) == v ? v : nullptr;
  }
  uint32_t getRouteVolumeCount(const TrackSpaceVolume*) const override { return 16; }
  // The mask wraps the number, so 16 gives cell 0 again and no argument can leave the array.
  TrackSpaceVolume* getRouteVolume(const TrackSpaceVolume*, uint32_t i) const override {
    return reinterpret_cast<TrackSpaceVolume*>(const_cast<char*>(&m_cells[i & 15]));
  }
  // No branch routes: the route family loads empty.
  uint32_t getAIRouteCount() const override { return 0; }
  bool getAIRoute(uint32_t, AIRoute&) const override { return false; }
  void setAIRouteLine(uint32_t, Spline*) override {}

private:
  char m_cells[16] = {};
};

// Opens its own stream and reader over the input, so the other passes still start from the first
// byte.
void bindEveryType(const uint8_t* data, size_t size) {
  KtMemoryReadStream stream(data, static_cast<uint32_t>(size));
  KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 1024);
  KtXmlReaderNode node;
  if (reader.begin() != 0 || reader.nextNode(node) != 0) return;
  int32_t i32 = 0;
  uint32_t u32 = 0;
  int64_t i64 = 0;
  uint64_t u64 = 0;
  float f = 0.0f;
  double d = 0.0;
  bool b = false;
  const char* text = nullptr;
  char buffer[8];
  KtXmlAttributeBinding<10> binding;
  using E = KtXmlAttributeBindingEntry;
  binding.entries[0] = {E::kInt32, "i", &i32, 0, 0};
  binding.entries[1] = {E::kUInt32, "u", &u32, 0, 0};
  binding.entries[2] = {E::kInt64, "l", &i64, 0, 0};
  binding.entries[3] = {E::kUInt64Hex, "h", &u64, 0, 0};
  binding.entries[4] = {E::kFloat, "x", &f, 0, 0};
  binding.entries[5] = {E::kDouble, "d", &d, 0, 0};
  binding.entries[6] = {E::kBool, "closed", &b, 0, 0};
  binding.entries[7] = {E::kTextPointer, "p", &text, 0, 0};
  binding.entries[8] = {E::kTextBuffer, "name", buffer, 0, sizeof(buffer)};
  binding.entries[9] = {E::kFloat, "x", &f, 0, 0};
  // Repeats the name and the destination of entry 4, so the binding also meets two entries for one
  // attribute.
  binding.count = 10;
  binding.requiredMask = 0x3;
  uint32_t seen = 0;
  (void)binding.read(reader, &seen);
}

void loadAiSplines(const uint8_t* data, size_t size) {
  KtIAllocPool& pool = KtMemorySystem::getDefault();
  KtMemoryReadStream stream(data, static_cast<uint32_t>(size));
  KtXmlReader reader(&stream, &pool, 4096);
  AISplineSet set(&pool);
  (void)set.loadRacingLines(reader);
  uint32_t segments = 0;
  // Segments are summed over all lines before any building, so many short lines count against the
  // limit just as one long line does.
  for (uint32_t i = 0; i < set.getRacingLineCount(); ++i) segments += set.getRacingLine(i)->getSegmentCount();
  if (segments > 256) return;  // bounded work per input
  StripSpace space;
  set.setRouteSource(&space);
  set.buildRouteLines();
  // The build advances by repeated updates; the cap of 200 ends the run even when the set never
  // reports ready.
  for (int i = 0; i < 200 && set.getBuildState() != AISplineSet::kReady; ++i) (void)set.update();
  set.clearRacingLines();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The shift binds before the comparison, so 65536 bytes are still accepted; sizes this small
  // also survive the casts to 32 bits.
  if (size > 1 << 16) return 0;
  bindEveryType(data, size);
  loadAiSplines(data, size);
  KtIAllocPool& pool = KtMemorySystem::getDefault();
  KtMemoryReadStream stream(data, static_cast<uint32_t>(size));
  KtXmlReader reader(&stream, &pool, 4096);
  KtXmlReaderNode node;
  if (reader.begin() != 0 || reader.nextNode(node) != 0) return 0;
  // The byte that picks the kind is also the document's first: '<' (60) gives 0, a newline (10)
  // gives 1 and a space (32) gives 2.
  const int32_t kind = size > 0 ? data[0] % 3 : 0;
  StripSpace space;
  Spline spline(&pool);
  (void)spline.readXml(reader, kind, nullptr, nullptr);
  if (spline.getSegmentCount() > 64) return 0;  // bounded work per input; the reading is what is fuzzed
  spline.computeDistances();
  (void)spline.computeTurning(0, spline.getSegmentCount());
  (void)spline.setVolumeRange(&space, space.getRouteVolume(nullptr, 1), nullptr);
  SplinePoint point;
  (void)spline.sampleAtDistance(spline.getLength() * 0.5f, point);
  (void)spline.sampleAtDistance(spline.getLength(), point);
  SplineQuery query;
  query.position = {25.0f, 0.0f, 1.0f};
  // x = 25 lies in cell 0, while the range set above was given cell 1, so the query's volume
  // differs from the one the spline was filed with.
  query.volume = space.findSplineVolumeAt(query.position);
  (void)spline.findNearestInGrid(query, point);
  // Set only for the hinted search; the point is not cleared in between, so it still holds
  // whatever the grid search left in it.
  query.stepLimit = 5;
  (void)spline.findNearestFromHint(query, point);
  return 0;
}
