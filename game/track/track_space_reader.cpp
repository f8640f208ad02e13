// Reading the track-space data file: routes, volumes, properties, objects and templates.
#include "track/track_space.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/xml/kt_i_xml_reader.h"
#include "base/xml/kt_xml_attribute_binding.h"
#include "gamevalues/game_value_collection.h"
#include "track/track_space_object.h"
#include "track/track_space_property.h"
#include "track/track_space_reading.h"
#include "track/track_space_spline_set.h"
#include "track/track_space_system.h"
#include "track/track_space_volume.h"
#include "ui/utils/utils.h"

#include <climits>
#include <cmath>
#include <cstdio>

namespace {
using Entry = KtXmlAttributeBindingEntry;
// Marks a value the binding did not fill (it reports nothing once a value is bad).
constexpr float kUnread = __builtin_nanf("");
// No track is wider or taller than this either side of its line: a larger extent is a broken
// document, and walking it (rain cells, queries) would run for ever.
constexpr float kMaxExtent = 10000.0f;

// The first width, track width or height that is not a finite extent within kMaxExtent, else NaN.
float absurdExtent(const float w[2], const float tw[2], const float h[2]) {
  // The negated comparison also catches NaN, which fails every `<=`. A NaN entry is then returned
  // as NaN, the same as "nothing wrong", so both callers also test the sum of widths and heights
  // for NaN. Widths of {-6, 20000} return 20000.
  for (const float* pair : {w, tw, h})
    for (int i = 0; i < 2; ++i)
      if (!(std::fabs(pair[i]) <= kMaxExtent)) return pair[i];
  return kUnread;
}
// Marks an id that the binding did not fill, so a second read that finds no id does not overwrite
// one found earlier.
constexpr int32_t kNoId = INT32_MIN;

// Exact, case-sensitive match; a null element name matches nothing.
bool is(const char* name, const char* expected) { return name != nullptr && KtString::compare(name, expected) == 0; }

// The frame of the file: lateral = cross(up, forward), vertical = cross(forward, lateral); not normalised.
KtMatrix4 frameOf(const KtVector4& position, const KtVector4& forward, const KtVector4& up) {
  // With up (0,1,0) and forward (0,0,2), lateral is (2,0,0) and vertical (0,4,0), so the length of
  // forward carries into the other axes. Vertical comes out perpendicular to forward even when up
  // is not. The w components are set by hand because the parsed vectors may carry something else
  // there.
  KtMatrix4 frame;
  frame.col[0] = Utils::cross(up, forward);
  frame.col[1] = Utils::cross(forward, frame.col[0]);
  frame.col[2] = {forward.x, forward.y, forward.z, 0.0f};
  frame.col[3] = {position.x, position.y, position.z, 1.0f};
  return frame;
}

// Starts from the fallback, so whatever parseVector leaves untouched keeps the fallback's value.
KtVector4 vectorOf(const char* text, const KtVector4& fallback) {
  KtVector4 v = fallback;
  Utils::parseVector(text, v);
  return v;
}
} // namespace

// Walks the whole document once and fills routes, object lists and global properties. Only
// structural trouble, gathered in `failure`, makes it return an error; refused volumes, unknown
// types and failed allocations drop the one item and the load carries on. What was read before a
// failure stays in place.
KtErrorCode TrackSpace::load(KtIXmlReader& reader) {
  const KtErrorCode begun = reader.begin();
  if (begun != 0 && begun != KtErr::kAlreadyStarted) {
    // Set on failure too, so `loaded` means that a load was attempted, not that it succeeded.
    loaded = 1;
    return KT_FAIL(begun, "TrackSpace %u: the document cannot be read", index);
  }
  // One error variable is passed by reference through all the nested readers. None of the readers
  // below assigns it directly; they hand it on to eachChild and readTemplate.
  KtErrorCode failure = 0;
  (void)TrackSpaceReading::eachChild(reader, failure, [&](const char* name) {
    // The root element is matched ignoring case, unlike the elements beneath it, which go through
    // is().
    if (name != nullptr && KtString::compareNoCase(name, "Trackspace") == 0) readTrackspace(reader, failure);
  });
  // The reader is ended either way, so the next read of the asset begins afresh.
  const KtErrorCode ended = reader.end();
  // The first failure is kept, since an error from end() may only follow from it.
  if (failure == 0) failure = ended;
  loaded = 1;
  KT_FAIL_IF(failure != 0, failure, "TrackSpace %u: the document is broken or cut short", index);
  return 0;
}

// Dispatches the three sections in whatever order the file has them; other elements are ignored. A
// section may occur more than once, each occurrence adding to what is there.
void TrackSpace::readTrackspace(KtIXmlReader& reader, KtErrorCode& failure) {
  (void)TrackSpaceReading::eachChild(reader, failure, [&](const char* name) {
    if (is(name, "VolumeList")) readVolumeList(reader, failure);
    else if (is(name, "ObjectList")) readObjectList(reader, failure);
    else if (is(name, "GlobalProperties"))
      (void)TrackSpaceReading::eachChild(reader, failure, [&](const char* child) {
        if (is(child, "Property")) readGlobalProperty(reader, failure);
      });
  });
}

// Reads one route: its attributes first, then its volumes and properties, and last the hand-over
// to `routes`. Until that append succeeds the route belongs to this function.
void TrackSpace::readVolumeList(KtIXmlReader& reader, KtErrorCode& failure) {
  char type[64] = {}, name[64] = {};
  uint32_t numVolumes = 0, startVolume = 0, endVolume = 0;
  KtXmlAttributeBinding<5> binding;
  binding.entries[0] = {Entry::kTextBuffer, "type", type, 0, sizeof(type)};
  binding.entries[1] = {Entry::kTextBuffer, "name", name, 0, sizeof(name)};
  binding.entries[2] = {Entry::kUInt32, "numVolumes", &numVolumes, 0, 0};
  binding.entries[3] = {Entry::kUInt32, "startVolume", &startVolume, 0, 0};
  binding.entries[4] = {Entry::kUInt32, "endVolume", &endVolume, 0, 0};
  binding.count = 5;
  (void)binding.read(reader, nullptr);  // a bad value leaves the later attributes at their defaults

  // The kind comes from "type" alone (by prefix), the index from the name.
  const int32_t kind = TrackSpaceSplineSet::routeKindOf(type);
  // The main route gets index 0 whatever its name says; for other kinds the name decides.
  const uint32_t routeIndex = kind == TrackSpaceVolumeList::kMain ? 0 : TrackSpaceSplineSet::routeIndexOf(name);

  auto* route = ktPoolNew<TrackSpaceVolumeList>(allocator, this, allocator);
  if (route == nullptr) {
    KtLog::warning("GAME", "TrackSpace %u: no room for a route\n", index);
    return;
  }
  // Type and index must be set before the children are read, because splineTransform uses them to
  // find the route's spline for volumes and end points that give no frame of their own.
  route->type = kind;
  route->index = routeIndex;
  // The three volume numbers are stored as the file states them and are not compared with the
  // volumes actually read. A refused volume therefore leaves numVolumes higher than the length of
  // `volumes`.
  route->numVolumes = numVolumes;
  route->startVolume = startVolume;
  route->endVolume = endVolume;
  // Names the route under construction while its children are read.
  m_readingRoute = route;
  (void)TrackSpaceReading::eachChild(reader, failure, [&](const char* child) {
    if (is(child, "Volume")) readVolume(reader, route, failure);
    else if (is(child, "SplineProperties")) readSplineProperties(reader, route, failure);
  });
  // Cleared before the route can be deleted below, so that the member does not keep a dangling
  // pointer.
  m_readingRoute = nullptr;
  // A route of no known kind is read through and then dropped.
  if (kind == TrackSpaceVolumeList::kUnrecognised || routes.append(route) != 0) ktPoolDelete(allocator, route);
}

// Gives the frame at `t` on the route's spline. The result is false when there is no spline set,
// no spline for this type and index, or no transform at `t`; callers must then not use `out`. The
// route must not be null.
bool TrackSpace::splineTransform(const TrackSpaceVolumeList* route, float t, KtMatrix4& out) const {
  const TrackSpaceSplineSet* splines = getSplineSet();
  const TrackSpaceSplineRecord* record =
      splines != nullptr ? splines->findTrackSpaceSpline(route->type, static_cast<int32_t>(route->index)) : nullptr;
  return record != nullptr && splines->getTransformAt(record, t, out) != 0;
}

// Reads one volume. Extents are checked and the frame is found before anything is allocated, so a
// refused volume costs nothing and its properties are not read.
void TrackSpace::readVolume(KtIXmlReader& reader, TrackSpaceVolumeList* route, KtErrorCode& failure) {
  int32_t id = 0;
  // The binding reports nothing after a bad value: unread track widths stay NaN, texts empty.
  float w[2] = {}, tw[2] = {kUnread, kUnread}, h[2] = {}, parameter = 0.0f;
  char position[128] = {}, direction[128] = {}, up[128] = {};
  KtXmlAttributeBinding<11> binding;
  binding.entries[0] = {Entry::kInt32, "id", &id, 0, 0};
  binding.entries[1] = {Entry::kFloat, "wNeg", &w[0], 0, 0};
  binding.entries[2] = {Entry::kFloat, "wPos", &w[1], 0, 0};
  binding.entries[3] = {Entry::kFloat, "twNeg", &tw[0], 0, 0};
  binding.entries[4] = {Entry::kFloat, "twPos", &tw[1], 0, 0};
  binding.entries[5] = {Entry::kFloat, "hNeg", &h[0], 0, 0};
  binding.entries[6] = {Entry::kFloat, "hPos", &h[1], 0, 0};
  binding.entries[7] = {Entry::kFloat, "transform", &parameter, 0, 0};
  binding.entries[8] = {Entry::kTextBuffer, "position", position, 0, sizeof(position)};
  binding.entries[9] = {Entry::kTextBuffer, "direction", direction, 0, sizeof(direction)};
  binding.entries[10] = {Entry::kTextBuffer, "up", up, 0, sizeof(up)};
  binding.count = 11;
  (void)binding.read(reader, nullptr);
  // A missing track width takes the volume's width on that side: wNeg -6 without twNeg gives a
  // track width of -6. This has to come before the extent check, which would otherwise meet the
  // NaN marker.
  if (std::isnan(tw[0])) tw[0] = w[0];
  if (std::isnan(tw[1])) tw[1] = w[1];
  // Refuses an extent beyond the limit, infinities included, or a NaN in the widths or heights.
  // The sum covers the NaN case that absurdExtent cannot report. Track widths need no term of
  // their own, because one that is still NaN here was filled from a NaN width.
  if (const float bad = absurdExtent(w, tw, h); !std::isnan(bad) || std::isnan(w[0] + w[1] + h[0] + h[1])) {
    KtLog::warning("GAME", "TrackSpace %u: volume %d refused: an extent of %g m (at most %g m either side)\n", index, id,
                   static_cast<double>(bad), static_cast<double>(kMaxExtent));
    return;
  }
  // The negative side is stored negative whichever sign the file uses: 6 and -6 both become -6.
  // The positive side is kept as written.
  w[0] = -std::fabs(w[0]);
  tw[0] = -std::fabs(tw[0]);
  h[0] = -std::fabs(h[0]);

  KtMatrix4 start;
  // A frame in the file wins over the spline, but only when position and direction are both
  // present; a missing up means world up. Otherwise "transform" is the parameter on the route's
  // spline, 0 if absent.
  if (position[0] != 0 && direction[0] != 0) {
    start = frameOf(vectorOf(position, {}), vectorOf(direction, {}), vectorOf(up, {0.0f, 1.0f, 0.0f, 0.0f}));
  } else if (!splineTransform(route, parameter, start)) {
    KtLog::warning("GAME", "TrackSpace %u: volume %d dropped: neither a position and direction nor a route spline to place it\n",
                   index, id);
    return;
  }
  TrackSpaceVolume* volume = createVolume(route);
  if (volume == nullptr) {
    KtLog::warning("GAME", "TrackSpace %u: no room for volume %d\n", index, id);
    return;
  }
  // The id keeps its low 16 bits, so 65537 would be stored as 1, while the log messages show the
  // full number.
  volume->id = static_cast<uint16_t>(id);
  volume->startTransform = start;
  // Index 0 is the negative side and index 1 the positive side.
  for (uint32_t i = 0; i < 2; ++i) {
    volume->setWidth(i, w[i]);
    volume->setTrackWidth(i, tw[i]);
    volume->setHeight(i, h[i]);
  }
  // Runs after the frame and all the extents are set, since the corners are derived from them.
  volume->computeCorners();
  (void)TrackSpaceReading::eachChild(reader, failure, [&](const char* child) {
    if (is(child, "Property")) readVolumeProperty(reader, volume, failure);
  });
  // A nonzero result means that the route did not take the volume, so it is still ours to free.
  if (route->volumes.append(volume) != 0) {
    KtLog::warning("GAME", "TrackSpace %u: no room to add volume %d\n", index, id);
    ktPoolDelete(allocator, volume);
  }
}

// Handles two kinds of child: "Property" goes through the shared property reader, "SplineProperty"
// merely raises a flag on the route. Flags are set and not cleared here, so repeats are harmless
// and an unknown type changes nothing.
void TrackSpace::readSplineProperties(KtIXmlReader& reader, TrackSpaceVolumeList* route, KtErrorCode& failure) {
  static const struct {
    const char* text;
    // A pointer to member lets one loop serve all the flags; a new flag needs only another row.
    uint8_t TrackSpaceVolumeList::*flag;
  } kFlags[] = {{"main", &TrackSpaceVolumeList::main},
                {"contains_vip", &TrackSpaceVolumeList::containsVip},
                {"vip", &TrackSpaceVolumeList::vip},
                {"boost", &TrackSpaceVolumeList::boost},
                {"boost2", &TrackSpaceVolumeList::boost2},
                {"ai_recovery", &TrackSpaceVolumeList::aiRecovery},
                {"exclude_from_requirements", &TrackSpaceVolumeList::excludeFromRequirements}};
  (void)TrackSpaceReading::eachChild(reader, failure, [&](const char* child) {
    if (is(child, "Property")) {
      readRouteProperty(reader, route, failure);
    } else if (is(child, "SplineProperty")) {
      char type[64] = {};
      KtXmlAttributeBinding<1> binding;
      binding.entries[0] = {Entry::kTextBuffer, "type", type, 0, sizeof(type)};
      binding.count = 1;
      (void)binding.read(reader, nullptr);
      for (const auto& flag : kFlags)
        if (KtString::compareNoCase(type, flag.text) == 0) route->*flag.flag = 1;
    }
  });
}

namespace {
// Reads the "type" attribute of the current property element. A missing text and an unrecognised
// one both give -1, which lies outside every kind range that the callers test.
int32_t readKind(KtIXmlReader& reader) {
  char type[64] = {};
  KtXmlAttributeBinding<1> binding;
  binding.entries[0] = {Entry::kTextBuffer, "type", type, 0, sizeof(type)};
  binding.count = 1;
  (void)binding.read(reader, nullptr);
  return type[0] != 0 ? TrackSpaceProperty::kindOf(type) : -1;
}
} // namespace

// Creates the property for `kind` and fills it from its data element. The caller owns the result
// and must still check it: without a data element the property keeps its defaults, such as a
// cornerId of -1, which isValid() rejects. Null means that the kind has no object here or that the
// pool is full.
TrackSpaceProperty* TrackSpace::readProperty(KtIXmlReader& reader, int32_t kind, TrackSpaceVolumeList* route,
                                             KtErrorCode& failure) {
  TrackSpaceProperty* property = nullptr;
  switch (kind) {
    case TrackSpaceProperty::kRacingLineApproach: property = ktPoolNew<Property_RacingLineApproach>(allocator); break;
    case TrackSpaceProperty::kRendering: property = ktPoolNew<Property_Rendering>(allocator, system); break;
    case TrackSpaceProperty::kCameraUp: property = ktPoolNew<Property_CameraUp>(allocator); break;
    case TrackSpaceProperty::kCameraType: property = ktPoolNew<Property_CameraType>(allocator); break;
    case TrackSpaceProperty::kPostEventCamera: property = ktPoolNew<Property_PostEventCamera>(allocator, system); break;
    case TrackSpaceProperty::kOwnTheCorner: property = ktPoolNew<Property_OwnTheCorner>(allocator); break;
    case TrackSpaceProperty::kAiHint: property = ktPoolNew<Property_AiHint>(allocator); break;
    case TrackSpaceProperty::kPitWarning: property = ktPoolNew<Property_PitWarning>(allocator, system); break;
    case TrackSpaceProperty::kPlaneIgnore: property = ktPoolNew<Property_PlaneIgnore>(allocator); break;
    case TrackSpaceProperty::kEndPoint: property = ktPoolNew<Property_EndPoint>(allocator); break;
    // The flag kinds 0 to 5 and the unrecognised -1 end here; they have no object to build.
    default: return nullptr;
  }
  if (property == nullptr) {
    KtLog::warning("GAME", "TrackSpace %u: no room for a %s property\n", index, TrackSpaceProperty::kindName(kind));
    return nullptr;
  }
  const char* element = kind == TrackSpaceProperty::kEndPoint ? "Property_EndPoint" : property->dataElement();
  (void)TrackSpaceReading::eachChild(reader, failure, [&](const char* child) {
    if (!is(child, element)) return;
    // An end point is read by TrackSpace itself because it may need the route's spline for its
    // frame. The cast holds because the same `kind` chose the class in the switch above.
    if (kind == TrackSpaceProperty::kEndPoint) readEndPoint(reader, route, *static_cast<Property_EndPoint*>(property));
    else property->readData(reader, *this);
  });
  return property;
}

// Fills an end point already allocated by readProperty. It reports a missing frame through
// hasTransform and leaves it to the caller to drop the end point. The spline parameter defaults to
// 1 here, where a volume's defaults to 0.
void TrackSpace::readEndPoint(KtIXmlReader& reader, const TrackSpaceVolumeList* route, Property_EndPoint& out) {
  float parameter = 1.0f, w[2] = {}, tw[2] = {kUnread, kUnread}, h[2] = {};
  char position[128] = {}, at[128] = {}, up[128] = {};
  KtXmlAttributeBinding<10> binding;
  binding.entries[0] = {Entry::kFloat, "transform", &parameter, 0, 0};
  binding.entries[1] = {Entry::kTextBuffer, "position", position, 0, sizeof(position)};
  binding.entries[2] = {Entry::kTextBuffer, "at", at, 0, sizeof(at)};
  binding.entries[3] = {Entry::kTextBuffer, "up", up, 0, sizeof(up)};
  binding.entries[4] = {Entry::kFloat, "wPos", &w[1], 0, 0};
  binding.entries[5] = {Entry::kFloat, "wNeg", &w[0], 0, 0};
  binding.entries[6] = {Entry::kFloat, "twPos", &tw[1], 0, 0};
  binding.entries[7] = {Entry::kFloat, "twNeg", &tw[0], 0, 0};
  binding.entries[8] = {Entry::kFloat, "hNeg", &h[0], 0, 0};
  binding.entries[9] = {Entry::kFloat, "hPos", &h[1], 0, 0};
  binding.count = 10;
  (void)binding.read(reader, nullptr);
  // As with volumes, a missing track width copies the width of the same name, before the extents
  // are checked.
  if (std::isnan(tw[1])) tw[1] = w[1];
  if (std::isnan(tw[0])) tw[0] = w[0];
  if (const float bad = absurdExtent(w, tw, h); !std::isnan(bad) || std::isnan(w[0] + w[1] + h[0] + h[1])) {
    KtLog::warning("GAME", "TrackSpace %u: an end point's extent of %g m refused (at most %g m either side)\n", index,
                   static_cast<double>(bad), static_cast<double>(kMaxExtent));
    // Unlike a volume, an end point with refused extents is not dropped: it keeps its frame and
    // shrinks to zero size.
    w[0] = w[1] = tw[0] = tw[1] = h[0] = h[1] = 0.0f;
  }
  // The lateral names cross over at an end point: "wPos" is the negative side.
  out.width[0] = -std::fabs(w[1]);
  // With wPos 8 and wNeg 5 the stored widths are {-8, 5}; a volume with the same attributes gets
  // {-5, 8}.
  out.width[1] = w[0];
  out.trackWidth[0] = -std::fabs(tw[1]);
  out.trackWidth[1] = tw[0];
  // Heights do not cross over: hNeg stays the lower side.
  out.height[0] = -std::fabs(h[0]);
  out.height[1] = h[1];
  // "at" is used as the forward direction, not as a point to look at.
  if (position[0] != 0 && at[0] != 0) {
    out.transform = frameOf(vectorOf(position, {}), vectorOf(at, {}), vectorOf(up, {0.0f, 1.0f, 0.0f, 0.0f}));
    out.hasTransform = true;
  } else {
    out.hasTransform = route != nullptr && splineTransform(route, parameter, out.transform);
  }
  // Must follow the widths, heights and transform, as it works from them.
  out.computeCorners();
}

// Sorts a volume's property by kind: 0 to 5 become flags, the ignored plane becomes a setting on
// the volume, an end point gets its own slot, and the remaining kinds join the property list.
void TrackSpace::readVolumeProperty(KtIXmlReader& reader, TrackSpaceVolume* volume, KtErrorCode& failure) {
  const int32_t kind = readKind(reader);
  if (kind >= TrackSpaceProperty::kNoReset && kind <= TrackSpaceProperty::kAlternativeStart) {
    // The kind's number doubles as the flag's index, so reordering the enum would change which
    // flag is set.
    volume->setFlag(static_cast<uint32_t>(kind), 1);
    return;
  }
  TrackSpaceProperty* property = readProperty(reader, kind, volume->list, failure);
  if (property == nullptr) return;
  // The property only carries the plane index from the file; once the volume has it, the object is
  // freed.
  if (kind == TrackSpaceProperty::kPlaneIgnore) {
    volume->setIgnoredPlane(static_cast<Property_PlaneIgnore*>(property)->plane);
    ktPoolDelete(allocator, property);
  } else if (kind == TrackSpaceProperty::kEndPoint) {
    // An end point without a frame (no position and at, no route spline) cannot end anything.
    if (!static_cast<Property_EndPoint*>(property)->hasTransform) {
      ktPoolDelete(allocator, property);
      return;
    }
    // The last end point with a frame wins. The earlier one is freed only now, after the frame
    // check, so a frameless end point cannot displace a usable one.
    ktPoolDelete(allocator, volume->endPoint);
    volume->endPoint = static_cast<Property_EndPoint*>(property);
  } else if (!property->isValid() || volume->properties.append(property) != 0) {
    ktPoolDelete(allocator, property);
  }
}

// A route accepts fewer kinds than a volume: flags 0 to 4, the racing line approach (6) and kinds
// 8 to 13.
void TrackSpace::readRouteProperty(KtIXmlReader& reader, TrackSpaceVolumeList* route, KtErrorCode& failure) {
  const int32_t kind = readKind(reader);
  if (kind >= TrackSpaceProperty::kNoReset && kind <= TrackSpaceProperty::kUnsafeToMaterialise) {
    route->setPropertyFlag(static_cast<uint32_t>(kind), 1);
    return;
  }
  // Drops kinds 5, 7, 14 and 15 along with the unrecognised -1. The test relies on the enum order,
  // so a kind inserted between kRendering and kAiHint would be accepted here too.
  if (kind != TrackSpaceProperty::kRacingLineApproach && (kind < TrackSpaceProperty::kRendering || kind > TrackSpaceProperty::kAiHint))
    return;
  TrackSpaceProperty* property = readProperty(reader, kind, route, failure);
  // An invalid property and a failed append end the same way, with the property freed; otherwise
  // the list keeps it. The order of the tests keeps invalid properties out of the list.
  if (property != nullptr && (!property->isValid() || route->properties.append(property) != 0))
    ktPoolDelete(allocator, property);
}

// Accepts only kinds 8 to 13, with no flags. The null route is harmless because end points, the
// one kind that uses it, are filtered out first.
void TrackSpace::readGlobalProperty(KtIXmlReader& reader, KtErrorCode& failure) {
  const int32_t kind = readKind(reader);
  if (kind < TrackSpaceProperty::kRendering || kind > TrackSpaceProperty::kAiHint) return;
  TrackSpaceProperty* property = readProperty(reader, kind, nullptr, failure);
  if (property != nullptr && (!property->isValid() || globalProperties.append(property) != 0))
    ktPoolDelete(allocator, property);
}

// Reads one object list, which is kept even when it ends up empty.
void TrackSpace::readObjectList(KtIXmlReader& reader, KtErrorCode& failure) {
  auto* list = ktPoolNew<TrackSpaceObjectList>(allocator, allocator);
  if (list == nullptr) {
    KtLog::warning("GAME", "TrackSpace %u: no room for an object list\n", index);
    return;
  }
  KtXmlAttributeBinding<1> binding;
  // Bound straight to the list's field: the count is the file's own claim and is not adjusted when
  // objects are skipped.
  binding.entries[0] = {Entry::kUInt32, "numObjects", &list->numObjects, 0, 0};
  binding.count = 1;
  (void)binding.read(reader, nullptr);
  (void)TrackSpaceReading::eachChild(reader, failure, [&](const char* child) {
    if (is(child, "Object")) readObject(reader, list, failure);
  });
  if (objectLists.append(list) != 0) ktPoolDelete(allocator, list);
}

// Reads one object: its type picks the class, the texts give its frame and size, and readTemplate
// reads the rest. The entry joins the list only after all that.
void TrackSpace::readObject(KtIXmlReader& reader, TrackSpaceObjectList* list, KtErrorCode& failure) {
  char type[64] = {}, position[128] = {}, at[128] = {}, up[128] = {}, dimensions[128] = {};
  // "name" is read by nobody.
  KtXmlAttributeBinding<5> binding;
  binding.entries[0] = {Entry::kTextBuffer, "type", type, 0, sizeof(type)};
  binding.entries[1] = {Entry::kTextBuffer, "position", position, 0, sizeof(position)};
  binding.entries[2] = {Entry::kTextBuffer, "at", at, 0, sizeof(at)};
  binding.entries[3] = {Entry::kTextBuffer, "up", up, 0, sizeof(up)};
  binding.entries[4] = {Entry::kTextBuffer, "dimensions", dimensions, 0, sizeof(dimensions)};
  binding.count = 5;
  (void)binding.read(reader, nullptr);
  TrackSpaceObjectEntry* entry = nullptr;
  switch (TrackSpaceObjectEntry::kindOf(type)) {
    case TrackSpaceObjectEntry::kJump: entry = ktPoolNew<TrackSpaceJump>(allocator); break;
    case TrackSpaceObjectEntry::kMovingSurface: entry = ktPoolNew<TrackSpaceMovingSurface>(allocator); break;
    case TrackSpaceObjectEntry::kObstacle: entry = ktPoolNew<TrackSpaceObstacle>(allocator); break;
    case TrackSpaceObjectEntry::kBoostPad: entry = ktPoolNew<TrackSpaceBoostPad>(allocator); break;
    default: return;  // an object of no known kind is skipped
  }
  if (entry == nullptr) {
    KtLog::warning("GAME", "TrackSpace %u: no room for an object\n", index);
    return;
  }
  // An object missing its frame texts stands at the origin facing +z.
  const KtVector4 forward = vectorOf(at, {0.0f, 0.0f, 1.0f, 0.0f});
  const KtVector4 vertical = vectorOf(up, {0.0f, 1.0f, 0.0f, 0.0f});
  // Unlike frameOf, this keeps the file's up vector unchanged as the vertical axis, so the axes
  // are perpendicular only if "up" and "at" already are.
  entry->transform.col[0] = Utils::cross(vertical, forward);
  entry->transform.col[1] = vertical;
  entry->transform.col[2] = forward;
  entry->transform.col[3] = vectorOf(position, {});
  // The fallback position has w 0, which would make the column a direction; 1 makes it a point.
  entry->transform.col[3].w = 1.0f;
  // Missing dimensions become zero.
  entry->dimensions = vectorOf(dimensions, {});
  entry->readTemplate(reader, *this, failure);
  if (list->entries.append(entry) != 0) ktPoolDelete(allocator, entry);
}

// Collects a template's name, type and file from the current element's attributes under two
// spellings. The outputs are emptied first, so a field that is not found is an empty text. The id
// is not returned; it only helps to decide whether the second spelling is tried.
bool TrackSpace::readTemplateNames(KtIXmlReader& reader, const char* prefix, char file[64], char type[64], char name[64]) {
  file[0] = type[0] = name[0] = 0;
  int32_t id = -1;
  // The binding's entries point into these buffers, so they must outlive each read.
  char names[4][96];
  const char* fields[4] = {"name", "id", "type", "file"};
  for (uint32_t i = 0; i < 4; ++i) {
    (void)snprintf(names[i], sizeof(names[i]), "template_%s%s", prefix, fields[i]);
    // The whole attribute name is lowered, prefix included: prefix "Abc" gives "template_abcname",
    // "template_abcid" and so on.
    for (char* c = names[i]; *c != 0; ++c) *c = static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
  }
  // One pass over the attributes with the current names. It rewinds first because an earlier read
  // has already walked them, and it reads into local buffers so that a pass finding nothing does
  // not blank what the previous one found.
  auto readAll = [&]() {
    char got[3][64] = {};
    int32_t gotId = kNoId;
    KtXmlAttributeBinding<4> binding;
    binding.entries[0] = {Entry::kTextBuffer, names[0], got[0], 0, 64};
    binding.entries[1] = {Entry::kInt32, names[1], &gotId, 0, 0};
    binding.entries[2] = {Entry::kTextBuffer, names[2], got[1], 0, 64};
    binding.entries[3] = {Entry::kTextBuffer, names[3], got[2], 0, 64};
    binding.count = 4;
    (void)reader.rewindAttributes();
    (void)binding.read(reader, nullptr);
    // Only what this walk found replaces earlier values.
    if (got[0][0] != 0) (void)KtString::copyBounded(name, got[0], 64);
    if (gotId != kNoId) id = gotId;
    if (got[1][0] != 0) (void)KtString::copyBounded(type, got[1], 64);
    if (got[2][0] != 0) (void)KtString::copyBounded(file, got[2], 64);
  };
  readAll();
  // A missing file alone does not cause a second pass, since readTemplateInstance can do without
  // it.
  if (name[0] == 0 || type[0] == 0 || id == -1) {
    // In the second spelling the prefix keeps its case: "Abc" gives "AbcName". A value found in
    // this pass replaces the one from the first.
    const char* plain[4] = {"%sName", "%sId", "%sType", "%sFile"};
    for (uint32_t i = 0; i < 4; ++i) (void)snprintf(names[i], sizeof(names[i]), plain[i], prefix);
    readAll();
  }
  // Only the name is required; the type may still be empty, and callers must allow for that.
  return name[0] != 0;
}

// Looks up the game-value instance that a template refers to. It returns null when there is no
// template name, else `name`, which is the caller's buffer and lives only as long as that does. A
// returned name does not prove that an instance was found.
const char* TrackSpace::readTemplateInstance(KtIXmlReader& reader, const char* prefix, GameValueCollection& out,
                                             char name[64]) {
  char file[64], type[64];
  if (!readTemplateNames(reader, prefix, file, type, name)) return nullptr;
  // Without a usable type or a database there is nothing to search; `out` is left as the caller
  // had it.
  if (type[0] == 0 || KtString::compareNoCase(type, "undefined") == 0 || gameValues == nullptr) return name;
  char path[160];
  // File "a" with type "b" gives "a.b"; without a file it is "track_space.b". Two full texts of 63
  // characters, the dot and the terminator need 128 bytes, so the path is not cut short.
  if (file[0] != 0) (void)snprintf(path, sizeof(path), "%s.%s", file, type);
  else (void)snprintf(path, sizeof(path), "track_space.%s", type);
  GameValueCollection collection(gameValues, path, type);
  out = collection.findInstanceByName(name);
  return name;
}
