// The spline mover: knots from an XML asset, the point along them, facing and knot events.
#include "camera_audio/world_animation/spline_mover_component.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/text/kt_hash.h"
#include "base/xml/kt_i_xml_reader.h"
#include "base/xml/kt_xml_attribute_binding.h"
#include "camera_audio/world_animation/mover_base_component.h"
#include "storage/asset/kt_xml_asset.h"
#include "ui/utils/utils.h"
#include "world/events/kt_event_component.h"
#include "world/kt_world_object_component.h"
#include "world/render/kt_render_property_reader.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Moves an object along a path of knots read from a spline document. Loading sets segmentCount to
// one less than the number of knots, and position then runs over that range, its whole part naming
// a knot. An update lets the base class go first, fires the event of a newly reached knot, finds
// the point, optionally turns the object towards its travel, and places it with the offset added.
// previousPoint links one update to the next: the facing is taken from it before it is replaced.
KT_DEFINE_TYPE(SplineMoverComponent, "MoverSpline", &MoverBaseClass::s_typeInfo);

namespace {
using Entry = KtXmlAttributeBindingEntry;

float squaredDistance(const KtVector4& a, const KtVector4& b) {
  const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return x * x + y * y + z * z;
}

// Enters the element of that name among the open element's children; the reader's code.
KtErrorCode enter(KtIXmlReader& reader, const char* name) {
  KtXmlReaderNode node;
  return reader.findNode(node, KtXmlReaderNode::kElement, name);
}

KtErrorCode readKnot(KtIXmlReader& reader, KtVector<SplineMoverKnot>& out) {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  // Stays -1 when the attribute is absent, which falls outside 1 to 16 and so means no event.
  int32_t eventId = -1;
  KtXmlAttributeBinding<4> binding;
  binding.entries[0] = {Entry::kFloat, "x", &x, 0, 0};
  binding.entries[1] = {Entry::kFloat, "y", &y, 0, 0};
  binding.entries[2] = {Entry::kFloat, "z", &z, 0, 0};
  binding.entries[3] = {Entry::kInt32, "eventID", &eventId, 0, 0};
  binding.count = 4;
  // A bad number is logged and the knot is still added, so the knot count does not change.
  if (binding.read(reader, nullptr) != 0) KtLog::warning("GAME", "MoverSpline: a knot has a bad number\n");
  SplineMoverKnot knot;
  // Swaps the axes so that the document's z becomes the height: (1, 2, 3) is stored as (1, 3, -2).
  knot.position = KtVector4{x, z, -y, 0.0f};
  if (eventId >= 1 && eventId <= 16) {
    knot.hasEvent = 1;
    // Padded to two digits, so 7 becomes "event07"; fireKnotEvents hashes this exact text.
    std::snprintf(knot.eventName, sizeof(knot.eventName), "event%02d", static_cast<int>(eventId));
  }
  KT_FAIL_IF(out.count() >= SplineMoverComponent::kMaxKnots, KtErr::kNoMemory, "MoverSpline: more than %u knots",
             SplineMoverComponent::kMaxKnots);
  KT_FAIL_IF(out.append(knot) != 0, KtErr::kNoMemory, "MoverSpline: no room for a knot");
  return 0;
}
} // namespace

SplineMoverComponent::SplineMoverComponent(MoverManagerSystem* owner, KtIAllocPool* allocator)
    : MoverBaseClass(owner, allocator), knots(pool) {
  (void)knots.setCapacity(0, kMaxKnots + 1);
}

SplineMoverComponent::~SplineMoverComponent() {
  if (loaded != 0 && asset != nullptr) (void)asset->release();
  (void)knots.setCapacity(0, kMaxKnots + 1);
}

KtErrorCode SplineMoverComponent::readKnots(KtIXmlReader& reader, KtVector<SplineMoverKnot>& out, uint8_t& isClosed, bool closeLoop) {
  out.clear();
  isClosed = 0;
  // Started over, so the same reader can be read again from the top.
  reader.reset();
  if (reader.begin() != 0 || enter(reader, "VYRAsset") != 0 || enter(reader, "ResourceData") != 0 || enter(reader, "Spline") != 0)
    return 0;  // no path in the document: no knots
  bool closedFlag = false;
  int32_t count = 0;
  KtXmlAttributeBinding<2> attributes;
  attributes.entries[0] = {Entry::kInt32, "count", &count, 0, 0};
  attributes.entries[1] = {Entry::kBool, "closed", &closedFlag, 0, 0};
  attributes.count = 2;
  if (attributes.read(reader, nullptr) != 0) KtLog::warning("GAME", "MoverSpline: bad spline attributes, defaults kept\n");
  isClosed = closedFlag ? 1 : 0;
  KtXmlReaderNode node;
  KtErrorCode code = 0, stored = 0;
  // Two codes are kept apart: stored is a knot that could not be kept, code is the reader's own
  // state. Finding an element enters it, so it must be left again before the next search, whether
  // or not it was a Knot.
  while (stored == 0 && (code = reader.findNodeOfType(node, KtXmlReaderNode::kElement)) == 0) {
    if (node.text != nullptr && std::strcmp(node.text, "Knot") == 0) stored = readKnot(reader, out);
    if ((code = reader.leaveNode()) != 0) break;
  }
  const uint32_t n = out.count();
  // Closes the loop by repeating the first position unless the ends already meet within about 0.03
  // units. Four separate knots become five, giving four segments. The copy carries no event, so
  // the first knot's event does not fire again at the end. This comes before the error returns, so
  // a partly read path is closed too.
  if (closeLoop && isClosed != 0 && n > 0 && squaredDistance(out[0].position, out[n - 1].position) >= 0.001f) {
    SplineMoverKnot first;
    first.position = out[0].position;
    if (out.append(first) != 0) KtLog::warning("GAME", "MoverSpline: no room to close the loop\n");
  }
  if (stored != 0) return stored;
  // kNoItemLeft is the normal end of the knot list.
  KT_FAIL_IF(code != 0 && code != KtErr::kNoItemLeft, KtErr::kMalformed, "MoverSpline: the spline element is broken (%d)", code);
  return 0;
}

KtErrorCode SplineMoverComponent::setKnots(const SplineMoverKnot* list, uint32_t count, bool isClosed) {
  knots.clear();
  for (uint32_t i = 0; i < count; ++i)
    KT_FAIL_IF(knots.append(list[i]) != 0, KtErr::kNoMemory, "MoverSpline: no room for knot %u", i);
  // No closing knot is added here: with isClosed set, the list must already end on its first
  // position, as pointAt relies on that.
  closed = isClosed ? 1 : 0;
  segmentCount = knots.count() > 0 ? static_cast<float>(knots.count() - 1) : 0.0f;
  return 0;
}

KtErrorCode SplineMoverComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = MoverBaseClass::initialise(ctx, assets)) return code;
  if (KtRenderPropertyReader::readU64(ctx.sources, "Spline", splineAssetId) && splineAssetId != 0) {
    KtDSTAsset* found = assets.findAsset(KtAssetGuid::fromU64(splineAssetId));
    if (found != nullptr && KtObjectTypeInfo::isA(found->getType(), &KtXmlAsset::s_typeInfo)) {
      asset = static_cast<KtXmlAsset*>(found);
      asset->addRef();
      // Marks the reference taken above; destroy and the destructor release the asset when this is
      // set.
      loaded = 1;
      (void)asset->stream.rewind();  // a memory stream always rewinds
      (void)readKnots(asset->reader, knots, closed);  // a broken document keeps what it held, logged
      // readKnots fills the list but not this count, which must follow it.
      segmentCount = knots.count() > 0 ? static_cast<float>(knots.count() - 1) : 0.0f;
    } else {
      KtLog::warning("GAME", "MoverSpline %s: no spline asset %llx; it stays where it starts\n", getName(),
                     static_cast<unsigned long long>(splineAssetId));
    }
  }
  nodesComplete = 1;
  const bool time = KtRenderPropertyReader::readFloat(ctx.sources, "AnimationTime", AnimationTime);
  (void)KtRenderPropertyReader::readText(ctx.sources, "Interpolation", Interpolation, sizeof(Interpolation));
  (void)KtRenderPropertyReader::readByte(ctx.sources, "Orientate", Orientate);
  (void)KtRenderPropertyReader::readVector(ctx.sources, "OffsetVector", &OffsetVector.x);
  // Tested after the optional properties, so they are loaded even when this fails.
  KT_FAIL_IF(!time, KtErr::kBadNumber, "MoverSpline %s: no AnimationTime", getName());
  return 0;
}

KtErrorCode SplineMoverComponent::destroy(KtGameObjectDefinitions& defs) {
  if (loaded != 0 && asset != nullptr) (void)asset->release();
  asset = nullptr;
  loaded = 0;
  (void)knots.setCapacity(0, kMaxKnots + 1);
  return MoverBaseClass::destroy(defs);
}

KtErrorCode SplineMoverComponent::activate() {
  if (KtErrorCode code = MoverBaseClass::activate()) return code;
  nodesComplete = 1;
  if (KtWorldObjectComponent* object = getObject()) {
    const KtMatrix4& m = object->transform;
    // Gives the first orientated update a point to measure its direction from.
    previousPoint = KtVector4{m.col[3].x, m.col[3].y, m.col[3].z, 0.0f};
    KtMatrix4 rotation = m;
    rotation.col[3] = KtVector4{0.0f, 0.0f, 0.0f, 1.0f};
    // Turned from the object's frame into the world's, so that update can add it without a
    // rotation; w = 0 and the cleared translation keep the position out of it.
    KtMatrix4::transformVector4(OffsetVector, rotation, KtVector4{OffsetVector.x, OffsetVector.y, OffsetVector.z, 0.0f});
  }
  return 0;
}

// Segments take equal time whatever their length, so longer ones are travelled faster: 10 over 4
// segments is 2.5 for each.
float SplineMoverComponent::segmentDuration(uint32_t) const { return segmentCount > 0.0f ? AnimationTime / segmentCount : 0.0f; }

KtVector4 SplineMoverComponent::pointAt(float at) const {
  const uint32_t n = knots.count();
  if (n < 2) return settings != nullptr ? settings->startTransform.col[3] : KtVector4{0.0f, 0.0f, 0.0f, 1.0f};
  // Also keeps i + 1 below within the list, since segmentCount is the index of the last knot.
  if (at >= segmentCount) return knots[n - 1].position;
  const uint32_t i = static_cast<uint32_t>(std::trunc(at < 0.0f ? 0.0f : at));
  const float u = at - static_cast<float>(i);
  const KtVector4& p1 = knots[i].position;
  const KtVector4& p2 = knots[i + 1].position;
  if (std::strncmp(Interpolation, "linear", sizeof(Interpolation)) == 0) return Utils::add(p1, Utils::scale(Utils::sub(p2, p1), u));
  // In a closed path the first and last knots coincide, so the neighbour across the seam is one
  // further in. With 5 knots, segment 0 takes knot 3 as p0 and segment 3 takes knot 1 as p3, which
  // keeps the direction smooth through the seam.
  const KtVector4& p0 = knots[i == 0 ? (closed != 0 && n >= 2 ? n - 2 : 0) : i - 1].position;
  const KtVector4& p3 = knots[i + 2 < n ? i + 2 : (closed != 0 ? 1 : i + 1)].position;
  const float u2 = u * u, u3 = u2 * u;
  const float b0 = -u3 + 2.0f * u2 - u, b1 = 3.0f * u3 - 5.0f * u2 + 2.0f, b2 = -3.0f * u3 + 4.0f * u2 + u, b3 = u3 - u2;
  KtVector4 point = Utils::scale(p0, b0);
  point = Utils::add(point, Utils::scale(p1, b1));
  point = Utils::add(point, Utils::scale(p2, b2));
  // The weights add up to 2, so the sum is halved.
  return Utils::scale(Utils::add(point, Utils::scale(p3, b3)), 0.5f);
}

void SplineMoverComponent::fireKnotEvents() {
  const int32_t i = static_cast<int32_t>(std::trunc(position >= segmentCount ? segmentCount : position));
  // An event fires once on arrival, not in each update spent in the segment. The knot fired is the
  // one position has reached: a single update from 1.9 to 3.1 fires knot 3 and not knot 2.
  if (i == lastKnotIndex && lastKnotIndex != -1) return;
  lastKnotIndex = i;
  if (i >= 0 && static_cast<uint32_t>(i) < knots.count() && knots[static_cast<uint32_t>(i)].hasEvent != 0 && events != nullptr)
    events->fireOutputs(KtHash::djb2(knots[static_cast<uint32_t>(i)].eventName));
}

void SplineMoverComponent::orientate(KtMatrix4& working, const KtVector4& point) const {
  const KtWorldObjectComponent* object = getObject();
  if (position >= segmentCount || (!isRunning() && position > 0.0f)) {
    // at the end, or paused on the way: it keeps its present facing
    if (object != nullptr)
      for (int c = 0; c < 3; ++c) working.col[c] = object->transform.col[c];
    return;
  }
  if (!isRunning()) return;  // stopped at the start: the start's facing
  // Uses the points without the offset, and must run before update replaces previousPoint.
  const KtVector4 d = Utils::normalise(Utils::sub(point, previousPoint));
  // A point that did not move gives no direction: the facing of the last update stays.
  if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) {
    if (object != nullptr)
      for (int c = 0; c < 3; ++c) working.col[c] = object->transform.col[c];
    return;
  }
  // Crossing a nearly parallel up vector with d would give almost no side vector, so beyond about
  // 64 degrees of climb or dive z takes over from y.
  const KtVector4 up = std::fabs(d.y) > 0.9f ? KtVector4{0.0f, 0.0f, 1.0f, 0.0f} : KtVector4{0.0f, 1.0f, 0.0f, 0.0f};
  const KtVector4 side = Utils::normalise(Utils::cross(up, d));
  const KtVector4 upward = Utils::normalise(Utils::cross(d, side));
  // Columns 0, 1 and 2 become side, up and forward. Travel along +z gives side +x and up +y, which
  // is the unturned frame.
  working.col[0] = KtVector4{side.x, side.y, side.z, working.col[0].w};
  working.col[1] = KtVector4{upward.x, upward.y, upward.z, working.col[1].w};
  working.col[2] = KtVector4{d.x, d.y, d.z, working.col[2].w};
}

void SplineMoverComponent::update(float raceTime) {
  MoverBaseClass::update(raceTime);
  // Without segments the object stays at its start, still with the offset added.
  KtMatrix4 working = settings != nullptr ? settings->startTransform : KtMatrix4{};
  KtVector4 point = working.col[3];
  if (segmentCount > 0.0f) {
    fireKnotEvents();
    point = pointAt(position);
    if (Orientate != 0) orientate(working, point);
  }
  // Stored without the offset, to match the point that orientate compares it with.
  previousPoint = KtVector4{point.x, point.y, point.z, 0.0f};
  working.col[3] = KtVector4{point.x + OffsetVector.x, point.y + OffsetVector.y, point.z + OffsetVector.z, 1.0f};
  placeObject(working);
}
