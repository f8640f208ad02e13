// Property classes: reading their data elements, validity, copies for connectors and debug text.
#include "track/track_space_property.h"

#include "base/core/kt_string.h"
#include "base/xml/kt_i_xml_reader.h"
#include "base/xml/kt_xml_attribute_binding.h"
#include "gamevalues/game_value.h"
#include "gamevalues/game_value_collection.h"
#include "gamevalues/game_value_database.h"
#include "track/environment/rendering_parameter_set.h"
#include "track/track_space.h"
#include "track/track_space_system.h"
#include "track/track_space_volume.h"
#include "ui/utils/utils.h"
#include "world/kt_world_object_module.h"

#include <cstdarg>
#include <cstdio>

namespace {
// Reads volume properties from XML attributes, copies them into a pool and prints them as debug
// text. Texts from a fixed list are stored as their index in a table here, with -1 for an unknown
// one, while free names are stored as indices that the system turns back into text. Rendering sets
// are shared and counted, so every pointer held in a Property_Rendering stands for one reference.
// The debugPrint overrides call the base first for the name line and then add their own lines
// through printLine, which moves the shared lineOffset on.
constexpr uint32_t kNameColour = 0xff00ffffu;
constexpr uint32_t kLineColour = 0xffffffffu;
constexpr uint32_t kSetColour = 0xffffff00u;

// A name's position is its kind number, in both kindName and kindOf: "no_wrong_way" is 1. The size
// is fixed by kKindCount, so a list that is too short would still compile and leave null names at
// the end.
const char* const kKindNames[TrackSpaceProperty::kKindCount] = {
    "no_reset", "no_wrong_way", "under_cover", "racing_line", "unsafe_to_materialise", "alternative_start",
    "racing_line_approach", "end_point", "rendering", "camera_up", "camera_type", "post_event_camera",
    "own_the_corner", "ai_hint", "pit_warning", "plane_ignore"};
const char* const kApproaches[] = {"hard_left",  "medium_left",  "light_left",  "chicane_left", "hard_right",
                                   "medium_right", "light_right", "chicane_right", "hairpin_left", "hairpin_right"};
const char* const kRenderingTypes[] = {"standard", "wet_weather", "lightning", "pre_race", "post_race"};
const char* const kHints[] = {"minimumVariance", "maxSpeed", "minSpeed", "shortcutUsage", "minDeltaAhead",
                              "minDamage", "minCC", "startLightBoost", "dontUseBoost", "useBoost",
                              "dontUsePickup", "dontOvertake", "dontCollect", "ddsOverride",
                              "trackExtentRepellerOverride", "maxRacingLineBoost", "takeUniqueLine",
                              "moversAreAttractors", "shortcutNeedActivation", "sectorMissingShortcut"};

// N comes from the array itself, so a name added to a table is searched without further change.
// "Wet_Weather" gives 1 in kRenderingTypes; a null text gives -1.
template <uint32_t N>
int32_t indexOfNoCase(const char* const (&names)[N], const char* text) {
  for (uint32_t i = 0; text != nullptr && i < N; ++i)
    if (KtString::compareNoCase(names[i], text) == 0) return static_cast<int32_t>(i);
  return -1;
}

// Attribute binding of one text attribute into a buffer.
bool readText(KtIXmlReader& reader, const char* name, char* out, uint32_t size) {
  KtXmlAttributeBinding<1> binding;
  binding.entries[0] = {KtXmlAttributeBindingEntry::kTextBuffer, name, out, 0, size};
  binding.count = 1;
  // Emptied first so that a missing attribute leaves "" and the function returns false. An
  // attribute that is present but empty counts as missing too, because the result is judged by the
  // text and not by the binding's code.
  out[0] = 0;
  (void)binding.read(reader, nullptr);
  return out[0] != 0;
}
} // namespace

const char* TrackSpaceProperty::kindName(uint32_t kind) { return kind < kKindCount ? kKindNames[kind] : "unknown"; }
int32_t TrackSpaceProperty::kindOf(const char* text) { return indexOfNoCase(kKindNames, text); }
const char* Property_Rendering::renderingTypeName(int32_t type) {
  // The bound is the length of kRenderingTypes written by hand, so a new type needs it raised or
  // it prints as "unknown".
  return type >= 0 && type < 5 ? kRenderingTypes[type] : "unknown";
}
// The 20 must likewise match the length of kHints. The lower bound catches the -1 of an
// unrecognised hint.
const char* Property_AiHint::hintName(int32_t hint) { return hint >= 0 && hint < 20 ? kHints[hint] : "unknown"; }

// Each line is drawn lineOffset below y, then the offset grows by lineHeight. With y = 100, an
// offset of 0 and a height of 10, three calls draw at 100, 90 and 80. The offset belongs to the
// caller, so the next property can continue below this one.
void TrackSpaceProperty::printLine(float x, float y, float& lineOffset, float lineHeight, uint32_t colour,
                                   const char* fmt, ...) const {
  // Longer text is cut to 255 characters; vsnprintf still ends it with a zero.
  char text[256];
  va_list args;
  va_start(args, fmt);
  (void)vsnprintf(text, sizeof(text), fmt, args);
  va_end(args);
  Utils::debugDrawText(text, x, y - lineOffset, colour);
  lineOffset += lineHeight;
}

void TrackSpaceProperty::debugPrint(float x, float y, float& lineOffset, float lineHeight) const {
  printLine(x, y, lineOffset, lineHeight, kNameColour, "%s", kindName(type));
}

// Racing-line approach.
void Property_RacingLineApproach::readData(KtIXmlReader& reader, TrackSpace&) {
  char text[64] = {};
  // A missing attribute keeps the old approach, but an unknown text overwrites it with -1.
  // "Chicane_Left" gives 3.
  if (readText(reader, "approach", text, sizeof(text))) approach = indexOfNoCase(kApproaches, text);
}
void Property_RacingLineApproach::debugPrint(float x, float y, float& lineOffset, float lineHeight) const {
  TrackSpaceProperty::debugPrint(x, y, lineOffset, lineHeight);
  printLine(x, y, lineOffset, lineHeight, kLineColour, "approach id = %d", approach);
}
// Returns null when the pool yields no object, so callers must check; the other clones follow the
// same rule.
TrackSpaceProperty* Property_RacingLineApproach::clone(KtIAllocPool* pool) const {
  auto* copy = ktPoolNew<Property_RacingLineApproach>(pool);
  if (copy != nullptr) copy->approach = approach;
  return copy;
}

// End point: the reader fills it (it needs the route's spline); see TrackSpace::readVolumeProperty.
void Property_EndPoint::readData(KtIXmlReader&, TrackSpace&) {}
// Lays an end point around the given matrix: 40 units wide in all, 30 for the track part, and from
// 5 below to 15 above. computeCorners comes last because it reads all of these.
void Property_EndPoint::setDefault(const KtMatrix4& at) {
  width[0] = -20.0f, width[1] = 20.0f;
  trackWidth[0] = -15.0f, trackWidth[1] = 15.0f;
  height[0] = -5.0f, height[1] = 15.0f;
  transform = at;
  hasTransform = true;
  computeCorners();
}
// Both sets of corners share the transform and the height and differ only in width. The corners
// are stored, so this must run again after any of those inputs changes.
void Property_EndPoint::computeCorners() {
  TrackSpaceVolume::cornersOf(corners, transform, width, height);
  TrackSpaceVolume::cornersOf(trackCorners, transform, trackWidth, height);
}
void Property_EndPoint::debugPrint(float x, float y, float& lineOffset, float lineHeight) const {
  TrackSpaceProperty::debugPrint(x, y, lineOffset, lineHeight);
  printLine(x, y, lineOffset, lineHeight, kLineColour, "w = %f, %f h = %f, %f", width[0], width[1], height[0], height[1]);
}
// The corners are copied as they stand rather than computed again, so the copy matches the source
// exactly.
TrackSpaceProperty* Property_EndPoint::clone(KtIAllocPool* pool) const {
  auto* copy = ktPoolNew<Property_EndPoint>(pool);
  if (copy == nullptr) return nullptr;
  copy->hasTransform = hasTransform;
  for (int i = 0; i < 2; ++i) copy->width[i] = width[i], copy->trackWidth[i] = trackWidth[i], copy->height[i] = height[i];
  copy->transform = transform;
  for (int i = 0; i < 4; ++i) copy->corners[i] = corners[i], copy->trackCorners[i] = trackCorners[i];
  return copy;
}

// Rendering.
Property_Rendering::~Property_Rendering() { release(); }
// Needs every set as well as a recognised type: one set that was not acquired makes the whole
// property invalid.
bool Property_Rendering::isValid() const {
  for (const RenderingParameterSet* set : sets)
    if (set == nullptr) return false;
  return renderingType != -1;
}
// Each pointer is nulled after its release, so the destructor can follow an earlier call without
// giving a reference back twice. The loop tests i before lowering it, which lets an unsigned
// counter go down to 0 and stop.
void Property_Rendering::release() {
  // Misc first, lighting last.
  for (uint32_t i = kSetCount; i-- > 0;) {
    if (m_system != nullptr && sets[i] != nullptr) m_system->releaseRenderingSet(i, sets[i]);
    sets[i] = nullptr;
  }
}
// The attributes are rewound so that the search for "type" starts from the first one, wherever an
// earlier read stopped. An unknown type becomes -1, yet the sets are still read.
void Property_Rendering::readData(KtIXmlReader& reader, TrackSpace& space) {
  char text[64] = {};
  (void)reader.rewindAttributes();
  if (readText(reader, "type", text, sizeof(text))) renderingType = indexOfNoCase(kRenderingTypes, text);
  static const struct {
    const char* prefix;
    Set set;
  } kPrefixes[] = {{"Sky_", kSky}, {"Lighting_", kLighting}, {"Atmospherics_", kAtmospherics},
                   {"PostProcess_", kPostProcess}, {"Misc_", kMisc}};
  for (const auto& entry : kPrefixes) {
    char file[64] = {}, type[64] = {}, name[64] = {};
    // A prefix without usable names leaves its slot as it was, so the sets can be given in part.
    if (!space.readTemplateNames(reader, entry.prefix, file, type, name)) continue;
    if (m_system == nullptr) continue;
    // The slot may hold a set from an earlier read; its reference must go back before the pointer
    // is overwritten, or it would never be released.
    if (sets[entry.set] != nullptr) m_system->releaseRenderingSet(entry.set, sets[entry.set]);
    sets[entry.set] = m_system->acquireRenderingSet(entry.set, file, type, name);
  }
}
// Uses one file and one name for all the sets, with an empty type. The old sets go first, so
// without a system every slot ends null and isValid returns false.
void Property_Rendering::acquireAll(const char* file, const char* name) {
  release();
  for (uint32_t i = 0; m_system != nullptr && i < kSetCount; ++i) sets[i] = m_system->acquireRenderingSet(i, file, "", name);
}
void Property_Rendering::debugPrint(float x, float y, float& lineOffset, float lineHeight) const {
  TrackSpaceProperty::debugPrint(x, y, lineOffset, lineHeight);
  // Without a recognised type just the name line is printed, even if sets are held.
  if (renderingType == -1) return;
  printLine(x, y, lineOffset, lineHeight, kLineColour, "type = %s", renderingTypeName(renderingType));
  static const struct {
    const char* format;
    Set set;
  } kLines[] = {{"sky = %s", kSky}, {"lighting = %s", kLighting}, {"atmospherics = %s", kAtmospherics},
                {"post process = %s", kPostProcess}, {"misc = %s", kMisc}};
  for (const auto& line : kLines)
    printLine(x, y, lineOffset, lineHeight, kSetColour, line.format, sets[line.set] ? sets[line.set]->instance : "");
}
// The copy gets the same m_system because its own release hands the references back through it.
TrackSpaceProperty* Property_Rendering::clone(KtIAllocPool* pool) const {
  auto* copy = ktPoolNew<Property_Rendering>(pool, m_system);
  if (copy == nullptr) return nullptr;
  copy->renderingType = renderingType;
  // The copy shares the sets and counts its own reference on each.
  for (uint32_t i = 0; i < kSetCount; ++i)
    if ((copy->sets[i] = sets[i]) != nullptr) ++sets[i]->references;
  return copy;
}

// Camera up.
void Property_CameraUp::readData(KtIXmlReader& reader, TrackSpace&) {
  char text[128] = {};
  // Without the attribute the parser is not called and upVector keeps its value.
  if (readText(reader, "upVector", text, sizeof(text))) Utils::parseVector(text, upVector);
}
void Property_CameraUp::debugPrint(float x, float y, float& lineOffset, float lineHeight) const {
  TrackSpaceProperty::debugPrint(x, y, lineOffset, lineHeight);
  printLine(x, y, lineOffset, lineHeight, kLineColour, "up = %f, %f, %f", upVector.x, upVector.y, upVector.z);
}
TrackSpaceProperty* Property_CameraUp::clone(KtIAllocPool* pool) const {
  auto* copy = ktPoolNew<Property_CameraUp>(pool);
  if (copy != nullptr) copy->upVector = upVector;
  return copy;
}

// Camera type.
void Property_CameraType::readData(KtIXmlReader& reader, TrackSpace& space) {
  GameValueCollection instance = GameValueCollection::initInvalid(space.gameValues);
  char name[64] = {};
  // Keeps a handle to the entry, not the number in it, so debugPrint shows the value at the time
  // of printing. When no instance resolves, the earlier handle stays.
  if (space.readTemplateInstance(reader, "", instance, name) != nullptr) typeId = instance.getField("typeId");
}
void Property_CameraType::debugPrint(float x, float y, float& lineOffset, float lineHeight) const {
  TrackSpaceProperty::debugPrint(x, y, lineOffset, lineHeight);
  if (typeId == nullptr) return;
  // An entry without a value prints as 0, so 0 here does not prove that a type was set.
  const int32_t value = typeId->value != nullptr ? static_cast<int32_t>(typeId->value->firstWord()) : 0;
  printLine(x, y, lineOffset, lineHeight, kLineColour, "type = %d", value);
}
TrackSpaceProperty* Property_CameraType::clone(KtIAllocPool* pool) const {
  auto* copy = ktPoolNew<Property_CameraType>(pool);
  if (copy != nullptr) copy->typeId = typeId;
  return copy;
}

// Post-event camera.
void Property_PostEventCamera::readData(KtIXmlReader& reader, TrackSpace&) {
  char text[64] = {};
  // The name can only be stored as an index of the system's table, so without a system the text is
  // dropped.
  if (readText(reader, "camera_name", text, sizeof(text)) && m_system != nullptr) cameraName = m_system->getNameIndex(text);
}
// Only the first '$' is replaced: "cam$pit$1" becomes "cam_pit$1". Names are cut to 63 characters
// to fit the buffer.
void Property_PostEventCamera::lookupName(const char* name, char out[64]) {
  (void)KtString::copyBounded(out, name, 64);
  for (char* c = out; *c != 0; ++c)
    if (*c == '$') {
      *c = '_';
      break;
    }
}
// Looks the camera up on first use and keeps the pointer for later calls. A failed lookup stores
// nothing, so the next call tries again and can find an object that was created in the meantime.
KtWorldObjectRecord* Property_PostEventCamera::getCamera() {
  if (camera != nullptr || m_system == nullptr) return camera;
  const char* name = m_system->getName(cameraName);
  KtWorldObjectModule* objects = m_system->getWorldObjects();
  if (name == nullptr || objects == nullptr) return nullptr;
  char lookup[64];
  lookupName(name, lookup);
  if (const KtWorldObjectId* id = objects->findIdByName(lookup)) camera = objects->getGameObject(objects->findById(*id));
  return camera;
}
void Property_PostEventCamera::debugPrint(float x, float y, float& lineOffset, float lineHeight) const {
  TrackSpaceProperty::debugPrint(x, y, lineOffset, lineHeight);
  const char* name = m_system != nullptr ? m_system->getName(cameraName) : nullptr;
  if (name != nullptr) printLine(x, y, lineOffset, lineHeight, kLineColour, "camera name = %s", name);
}
// The found camera is not copied; the copy does its own lookup in getCamera.
TrackSpaceProperty* Property_PostEventCamera::clone(KtIAllocPool* pool) const {
  auto* copy = ktPoolNew<Property_PostEventCamera>(pool, m_system);
  if (copy != nullptr) copy->cameraName = cameraName;
  return copy;
}

// Own the corner.
void Property_OwnTheCorner::readData(KtIXmlReader& reader, TrackSpace&) {
  KtXmlAttributeBinding<1> binding;
  binding.entries[0] = {KtXmlAttributeBindingEntry::kInt32, "corner_id", &cornerId, 0, 0};
  binding.count = 1;
  (void)binding.read(reader, nullptr);
}
void Property_OwnTheCorner::debugPrint(float x, float y, float& lineOffset, float lineHeight) const {
  TrackSpaceProperty::debugPrint(x, y, lineOffset, lineHeight);
  printLine(x, y, lineOffset, lineHeight, kLineColour, "corner id = %d", cornerId);
}
TrackSpaceProperty* Property_OwnTheCorner::clone(KtIAllocPool* pool) const {
  auto* copy = ktPoolNew<Property_OwnTheCorner>(pool);
  if (copy != nullptr) copy->cornerId = cornerId;
  return copy;
}

// AI hint.
void Property_AiHint::readData(KtIXmlReader& reader, TrackSpace&) {
  char text[64] = {};
  KtXmlAttributeBinding<2> binding;
  // Both attributes are bound in one read. The number goes straight into the member, while the
  // name passes through text because it still has to be turned into an index.
  binding.entries[0] = {KtXmlAttributeBindingEntry::kTextBuffer, "template_name", text, 0, sizeof(text)};
  binding.entries[1] = {KtXmlAttributeBindingEntry::kFloat, "value", &value, 0, 0};
  binding.count = 2;
  (void)binding.read(reader, nullptr);  // a bad value keeps what was read before it
  // The empty start value of text marks a missing name, which keeps the old hint. An unknown name
  // gives -1, and debugPrint then leaves out the value line.
  if (text[0] != 0) hint = indexOfNoCase(kHints, text);
}
void Property_AiHint::debugPrint(float x, float y, float& lineOffset, float lineHeight) const {
  TrackSpaceProperty::debugPrint(x, y, lineOffset, lineHeight);
  if (hint != -1) printLine(x, y, lineOffset, lineHeight, kLineColour, "%s = %f", hintName(hint), value);
}
TrackSpaceProperty* Property_AiHint::clone(KtIAllocPool* pool) const {
  auto* copy = ktPoolNew<Property_AiHint>(pool);
  if (copy != nullptr) copy->hint = hint, copy->value = value;
  return copy;
}

// Pit warning.
void Property_PitWarning::readData(KtIXmlReader& reader, TrackSpace&) {
  char text[64] = {};
  KtXmlAttributeBinding<2> binding;
  binding.entries[0] = {KtXmlAttributeBindingEntry::kTextBuffer, "pit_warning_name", text, 0, sizeof(text)};
  binding.entries[1] = {KtXmlAttributeBindingEntry::kUInt32, "priority", &priority, 0, 0};
  binding.count = 2;
  (void)binding.read(reader, nullptr);  // a bad value keeps what was read before it
  // priority has already been written by the binding, so it is kept even when there is no name or
  // no system.
  if (text[0] != 0 && m_system != nullptr) warningName = m_system->getNameIndex(text);
}
void Property_PitWarning::debugPrint(float x, float y, float& lineOffset, float lineHeight) const {
  TrackSpaceProperty::debugPrint(x, y, lineOffset, lineHeight);
  const char* name = m_system != nullptr ? m_system->getName(warningName) : nullptr;
  if (name != nullptr)
    printLine(x, y, lineOffset, lineHeight, kLineColour, "pit warning name = %s, priority = %d", name,
              static_cast<int32_t>(priority));
}
// The name is copied as an index, which has a meaning only in the table it came from, so the copy
// must use the same system.
TrackSpaceProperty* Property_PitWarning::clone(KtIAllocPool* pool) const {
  auto* copy = ktPoolNew<Property_PitWarning>(pool, m_system);
  if (copy != nullptr) copy->priority = priority, copy->warningName = warningName;
  return copy;
}

// Plane ignore.
void Property_PlaneIgnore::readData(KtIXmlReader& reader, TrackSpace&) {
  // Starting at 0 makes a missing "plane_id" end as -1. An id of 1 gives plane 0, 6 gives 5 and 7
  // gives -1.
  int32_t id = 0;
  KtXmlAttributeBinding<1> binding;
  binding.entries[0] = {KtXmlAttributeBindingEntry::kInt32, "plane_id", &id, 0, 0};
  binding.count = 1;
  (void)binding.read(reader, nullptr);
  // Faces count from 1; anything but 1 to 6 names none (and never underflows).
  plane = id >= 1 && id <= 6 ? id - 1 : -1;
}
void Property_PlaneIgnore::debugPrint(float x, float y, float& lineOffset, float lineHeight) const {
  TrackSpaceProperty::debugPrint(x, y, lineOffset, lineHeight);
  // Prints the stored index, one less than in the data: "plane_id" 3 shows as 2.
  printLine(x, y, lineOffset, lineHeight, kLineColour, "plane id = %d", plane);
}
TrackSpaceProperty* Property_PlaneIgnore::clone(KtIAllocPool* pool) const {
  auto* copy = ktPoolNew<Property_PlaneIgnore>(pool);
  if (copy != nullptr) copy->plane = plane;
  return copy;
}
