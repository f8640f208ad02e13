// Ragdolls: reading the description in one pass through the XML pull reader, building its
// bodies, geometries and joints in the world, and taking them down again.
#include "physics/kt_physics_rag_doll.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_type.h"
#include "base/xml/kt_i_xml_reader.h"
#include "base/xml/kt_xml_attribute_binding.h"
#include "physics/kt_physics.h"
#include "physics/kt_physics_constraint.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_world.h"

#include <cstdio>
#include <cstring>

namespace {
using Entry = KtXmlAttributeBindingEntry;
// Turns a ragdoll description into live bodies, geometries and constraints while the reader moves
// forward through it, keeping a record of them in the doll's lists. run works through six sections
// in a fixed order, because later ones name earlier items by index: joints need the parts, the
// hierarchy needs parts and joints, and groups need parts. Objects enter the world as they are
// read, so a load that fails midway leaves a partly built doll, which unload or the destructor
// takes down through the same lists.
constexpr KtErrorCode kNoFurtherNode = 83;
constexpr KtErrorCode kWrongSection = 88;
// Sizes the slots array in bodyPart, which checks the document's count against it before indexing.
constexpr uint32_t kMaxPartGeometries = 10;
// Counts come from the document: reserve no more than this up front, grow for the rest.
constexpr uint32_t kMaxReserve = 64;

// The next element, which must be called name; code for a missing or misnamed one.
KtErrorCode enter(KtIXmlReader& reader, const char* name, KtErrorCode code) {
  KtXmlReaderNode node;
  const KtErrorCode found = reader.findNodeOfType(node, KtXmlReaderNode::kElement);
  if (found == kNoFurtherNode) return KT_FAIL(code, "ragdoll: <%s> missing", name);
  // Other reader failures keep their own code; the caller's code stands for a missing or misnamed
  // element.
  if (found != KtErr::kOk) return KtError::setLast(found);
  // The element found must be the expected one. There is no search further on, so the document's
  // order is binding.
  KT_FAIL_IF(node.text == nullptr || strcmp(node.text, name) != 0, code, "ragdoll: <%s> where <%s> belongs",
             node.text != nullptr ? node.text : "", name);
  return KtErr::kOk;
}

// Closes the element opened by the matching enter. The two must stay paired, or the next enter
// would look at the wrong depth.
KtErrorCode leave(KtIXmlReader& reader) {
  const KtErrorCode code = reader.leaveNode();
  return code != KtErr::kOk ? KtError::setLast(code) : KtErr::kOk;
}

// The typed value kind typeName parsed from text into out (size bytes of its payload).
KtErrorCode parseTyped(const char* typeName, const char* text, void* out, uint32_t size) {
  const KtValueType* type = KtValueType::findByName(KtShortName(typeName));
  // The type must hold at least size bytes, or the copy at the end would read past the value.
  KT_FAIL_IF(type == nullptr || type->getSize() < size, KtErr::kIoError, "ragdoll: no value type %s", typeName);
  KtOwnedValue value(*type);
  KT_FAIL_IF(text == nullptr || value.fromText(text) != KtErr::kOk, KtErr::kIoError, "ragdoll: %s \"%s\" unreadable",
             typeName, text != nullptr ? text : "");
  // The copy comes last, so out keeps its former contents when the text cannot be read.
  memcpy(out, value.getConstData(), size);
  return KtErr::kOk;
}

KtErrorCode readCount(KtIXmlReader& reader, uint32_t& count) {
  KtXmlAttributeBinding<1> b;
  b.entries[0] = {Entry::kUInt32, "count", &count, 0, 0};
  b.count = 1;
  // Bit i of requiredMask makes entry i compulsory; here the one entry is, so an element without a
  // count is an error.
  b.requiredMask = 1;
  return b.read(reader, nullptr);
}

// Exactly four characters make a tag; anything else is 0.
uint32_t tagOf(const char* text) {
  return text != nullptr && strlen(text) == 4 ? KtPhysics::makeTag(text) : 0u;
}

template <typename T> [[nodiscard]] KtErrorCode reserve(KtVector<T>& list, uint32_t count) {
  // A count of 500 on an empty list reserves 64 places, and append grows the list for the rest. A
  // false count in the document thus cannot claim a huge block before its items have been read.
  const uint32_t want = list.count() + (count < kMaxReserve ? count : kMaxReserve);
  return want > list.capacity() ? list.setCapacity(want, KtVector<T>::kUnbounded) : KtErr::kOk;
}
} // namespace

// Reads one description into a ragdoll; one member per section.
class KtPhysicsRagDollLoader {
public:
  // The doll and reader are held by reference, so both must outlive the loader; load keeps the
  // loader on its stack for one run.
  KtPhysicsRagDollLoader(KtPhysicsRagDoll& doll, KtIXmlReader& reader, const KtVector4& offset)
      : m_doll(doll), m_reader(reader), m_offset(offset) {}

  KtErrorCode run();

private:
  KtErrorCode section(const char* name, const char* item, KtErrorCode itemCode, KtErrorCode (KtPhysicsRagDollLoader::*read)(uint32_t));
  KtErrorCode filter(uint32_t index);
  KtErrorCode bodyPart(uint32_t index);
  KtErrorCode geometry(KtPhysicsGeometry*& out);
  // "geometryType" and its "values": the geometry of d's type, or none for types 5 to 7.
  KtErrorCode shape(KtPhysicsGeometryDesc& d, KtPhysicsGeometry*& out);
  KtErrorCode joint(uint32_t index);
  KtErrorCode hierarchy(uint32_t index);
  KtErrorCode group(uint32_t index);
  KtErrorCode boneMap(uint32_t index);
  // count "itemName" ids under "listName", appended as joints or parts (null beyond the lists).
  KtErrorCode idList(const char* listName, const char* itemName, KtVector<KtPhysicsRagDollJoint*>* joints,
                     KtVector<KtPhysicsRagDollPart*>* parts);

  KtPhysicsRagDoll& m_doll;
  KtIXmlReader& m_reader;
  // Added to the world position of the parts and to the joints' linear frames, which shifts the
  // whole doll together.
  KtVector4 m_offset;
  // The current section's count, left here by section so that an item reader can reserve its list
  // when it meets item 0.
  uint32_t m_itemCount = 0;
};

KtErrorCode KtPhysicsRagDollLoader::run() {
  const KtErrorCode begun = m_reader.begin();
  if (begun != KtErr::kOk && begun != 37) return KtError::setLast(begun);  // 37: already begun
  // Relies on kOk being 0: a non-zero code counts as true and ends the run at the first failure.
  if (KtErrorCode code = enter(m_reader, "ragDoll", kWrongSection)) return code;
  char name[kPhysicsRagDollNameSize] = {};
  KtXmlAttributeBinding<1> b;
  b.entries[0] = {Entry::kTextBuffer, "name", name, 0, kPhysicsRagDollNameSize};
  b.count = 1;
  b.requiredMask = 1;
  if (KtErrorCode code = b.read(m_reader, nullptr)) return code;
  // Copied once the read has succeeded, so a description without a readable name leaves the doll's
  // name as it was.
  memcpy(m_doll.name, name, sizeof(name));
  using L = KtPhysicsRagDollLoader;
  // Maps a wrapper element to its item element, the code for a missing item, and the member that
  // reads one item. The order of the rows is the order the document must have, and it puts parts
  // before joints and both before the hierarchy that links them.
  const struct {
    const char* name;
    const char* item;
    KtErrorCode itemCode;
    KtErrorCode (L::*read)(uint32_t);
  } sections[] = {
      {"collisionGroupsFilterMatrix", "collisionGroupFilter", kWrongSection, &L::filter},
      {"bodyParts", "bodyPart", KtErr::kIoError, &L::bodyPart},
      {"joints", "joint", KtErr::kIoError, &L::joint},
      {"bodyPartsHierarchy", "bodyPartHierarchy", KtErr::kIoError, &L::hierarchy},
      {"bodyPartCollisionGroups", "bodyPartCollisionGroup", KtErr::kIoError, &L::group},
      {"boneBodyPartMaps", "boneBodyPartMap", kWrongSection, &L::boneMap},
  };
  for (const auto& s : sections)
    if (KtErrorCode code = section(s.name, s.item, s.itemCode, s.read)) return code;
  // Closes the ragDoll element itself; the sections have closed their own.
  if (KtErrorCode code = leave(m_reader)) return code;
  const KtErrorCode ended = m_reader.end();
  return ended != KtErr::kOk ? KtError::setLast(ended) : KtErr::kOk;
}

// Shared walk for the six sections: enter the wrapper, read its count, then enter, read and leave
// that many items. An item reader must therefore leave the elements it enters below the item, but
// not the item itself.
KtErrorCode KtPhysicsRagDollLoader::section(const char* name, const char* item, KtErrorCode itemCode,
                                            KtErrorCode (KtPhysicsRagDollLoader::*read)(uint32_t)) {
  if (KtErrorCode code = enter(m_reader, name, kWrongSection)) return code;
  uint32_t count = 0;
  if (KtErrorCode code = readCount(m_reader, count)) return code;
  m_itemCount = count;
  for (uint32_t i = 0; i < count; ++i) {
    // If the count promises more items than the wrapper holds, this fails with itemCode; a count
    // of 0 skips the loop and is accepted.
    if (KtErrorCode code = enter(m_reader, item, itemCode)) return code;
    if (KtErrorCode code = (this->*read)(i)) return code;
    if (KtErrorCode code = leave(m_reader)) return code;
  }
  return leave(m_reader);
}

// Writes straight into the world's group matrix. The setting is shared by whatever else uses these
// groups, and unload does not put the old value back.
KtErrorCode KtPhysicsRagDollLoader::filter(uint32_t) {
  uint32_t a = 0;
  uint32_t b = 0;
  bool collides = false;
  KtXmlAttributeBinding<3> binding;
  binding.entries[0] = {Entry::kUInt32, "collisionGroup0", &a, 0, 0};
  binding.entries[1] = {Entry::kUInt32, "collisionGroup1", &b, 0, 0};
  binding.entries[2] = {Entry::kBool, "collides", &collides, 0, 0};
  binding.count = 3;
  binding.requiredMask = 7;
  if (KtErrorCode code = binding.read(m_reader, nullptr)) return code;
  // A refusal by the world, such as for a group it does not accept, ends the load with that code.
  return m_doll.world->setGroupsCollide(a, b, collides ? 1u : 0u);
}

KtErrorCode KtPhysicsRagDollLoader::geometry(KtPhysicsGeometry*& out) {
  out = nullptr;
  float mass = 0.0f;
  float shell = 0.0f;
  const char* text[7] = {};  // density, has transform, local, material, display, group, use colour
  const char* colour = nullptr;
  KtXmlAttributeBinding<10> b;
  // The slots do not follow the entry order: entry 0, the mass, goes to text[6], while entries 1
  // to 6 go to text[0] to text[5]. The parse calls below depend on this pairing.
  b.entries[0] = {Entry::kTextPointer, "mass", &text[6], 0, 0};
  b.entries[1] = {Entry::kTextPointer, "massSourceIsDensity", &text[0], 0, 0};
  b.entries[2] = {Entry::kTextPointer, "hasTransformation", &text[1], 0, 0};
  b.entries[3] = {Entry::kTextPointer, "localTransform", &text[2], 0, 0};
  b.entries[4] = {Entry::kTextPointer, "shellRadius", &text[3], 0, 0};
  b.entries[5] = {Entry::kTextPointer, "materialMadeFrom", &text[4], 0, 0};
  b.entries[6] = {Entry::kTextPointer, "displayGeometry", &text[5], 0, 0};
  const char* group = nullptr;
  const char* useColour = nullptr;
  b.entries[7] = {Entry::kTextPointer, "collisionGroup", &group, 0, 0};
  b.entries[8] = {Entry::kTextPointer, "useGivenColour", &useColour, 0, 0};
  b.entries[9] = {Entry::kTextPointer, "colour", &colour, 0, 0};
  b.count = 10;
  // The ten bits of 0x3ff less bit 3 give 0x3f7, so localTransform is the one attribute that may
  // be absent.
  b.requiredMask = 0x3ffu & ~(1u << 3);
  if (KtErrorCode code = b.read(m_reader, nullptr)) return code;
  KtPhysicsGeometryDesc d;
  uint32_t density = 0;
  uint32_t hasTransform = 0;
  uint32_t display = 0;
  uint32_t groupValue = 0;
  uint32_t useGiven = 0;
  uint8_t rgba[4] = {};
  // The parses run in a chain that stops at the first failure. They are finished before shape
  // moves the reader on, so no text pointer is used after that.
  KtErrorCode code = parseTyped("float", text[6], &mass, 4);
  if (code == 0) code = parseTyped("uint32", text[0], &density, 4);
  if (code == 0) code = parseTyped("uint32", text[1], &hasTransform, 4);
  // The matrix text is read when the flag asks for it and the attribute is there. With the flag
  // set and no text, the descriptor keeps its default matrix and is still marked as having one.
  if (code == 0 && hasTransform != 0 && text[2] != nullptr) code = parseTyped("matrix4", text[2], &d.localTransform, 64);
  if (code == 0) code = parseTyped("float", text[3], &shell, 4);
  if (code == 0) code = parseTyped("uint32", text[5], &display, 4);
  if (code == 0) code = parseTyped("uint32", group, &groupValue, 4);
  if (code == 0) code = parseTyped("uint32", useColour, &useGiven, 4);
  if (code == 0) code = parseTyped("rgba", colour, rgba, 4);
  // Whatever code a parse gave, the caller sees kIoError.
  if (code != 0) return KtError::setLast(KtErr::kIoError);
  d.massOrDensity = mass;
  d.isDensity = density != 0 ? 1 : 0;
  d.hasLocalTransform = hasTransform != 0 ? 1 : 0;
  d.shellRadius = shell;
  // A material name that is not four characters long becomes tag 0 and does not fail the load.
  d.materialId = tagOf(text[4]);
  d.collisionGroup = groupValue;
  d.hasDebugColour = useGiven != 0 ? 1 : 0;
  // The first byte lands at the top: 255, 128, 0, 255 gives 0xFF8000FF. This is the reverse of the
  // material library's colour, which keeps red in the lowest byte.
  d.debugColour = static_cast<uint32_t>(rgba[0]) << 24 | static_cast<uint32_t>(rgba[1]) << 16 |
                  static_cast<uint32_t>(rgba[2]) << 8 | rgba[3];
  return shape(d, out);
}

KtErrorCode KtPhysicsRagDollLoader::shape(KtPhysicsGeometryDesc& d, KtPhysicsGeometry*& out) {
  KtErrorCode code = KtErr::kOk;
  if ((code = enter(m_reader, "geometryType", KtErr::kIoError)) != 0) return code;
  uint32_t type = 0;
  KtXmlAttributeBinding<1> tb;
  tb.entries[0] = {Entry::kUInt32, "type", &type, 0, 0};
  tb.count = 1;
  tb.requiredMask = 1;
  if ((code = tb.read(m_reader, nullptr)) != 0) return code;
  // Accepted are 0 for a box, 3 for a sphere, 4 for a capsule, and 5 to 7, which pass without a
  // geometry being made.
  KT_FAIL_IF(type == 1 || type == 2 || type > 7, KtErr::kIoError, "ragdoll: geometry type %u", type);
  if ((code = enter(m_reader, "values", KtErr::kIoError)) != 0) return code;
  const char* first = nullptr;
  float radius = 0.0f;
  float halfLength = 0.0f;
  KtXmlAttributeBinding<2> vb;
  if (type == 0) {
    vb.entries[0] = {Entry::kTextPointer, "halfExtents", &first, 0, 0};
    vb.count = 1;
  } else if (type == 3 || type == 4) {
    vb.entries[0] = {Entry::kFloat, "radius", &radius, 0, 0};
    vb.entries[1] = {Entry::kFloat, "halfLength", &halfLength, 0, 0};
    // For a sphere a count of 1 hides the halfLength entry filled in above, so that attribute is
    // not asked for.
    vb.count = type == 3 ? 1 : 2;
  }
  // A count of 2 gives mask 3 and a count of 1 gives mask 1, making the listed attributes
  // compulsory.
  vb.requiredMask = (1u << vb.count) - 1u;
  if (vb.count > 0 && (code = vb.read(m_reader, nullptr)) != 0) return code;
  if (type == 0) {
    KtVector4 h;
    if ((code = parseTyped("vector3", first, &h, 16)) != 0) return KtError::setLast(KtErr::kIoError);
    // The parse copies 16 bytes for a three-component value, so w is set to 0 here instead of
    // being taken from it.
    d.typeParams.vec[0] = {h.x, h.y, h.z, 0.0f};
    out = m_doll.world->createBoxGeometry(d, nullptr);
  } else if (type == 3) {
    d.typeParams.f[0] = radius;
    out = m_doll.world->createSphereGeometry(d);
  } else if (type == 4) {
    d.typeParams.f[0] = radius;
    d.typeParams.f[1] = halfLength;
    out = m_doll.world->createCapsuleGeometry(d);
  }
  // The geometry is already in out, which is the caller's slot. If closing an element fails now,
  // bodyPart still finds it there and destroys it.
  if ((code = leave(m_reader)) != 0) return code;  // values
  if ((code = leave(m_reader)) != 0) return code;  // geometryType
  // Null is an error for types 0, 3 and 4, where a factory was called; for 5 to 7 it is the
  // expected result.
  KT_FAIL_IF(type <= 4 && out == nullptr, KtErr::kMissingObject, "ragdoll: geometry of type %u not made", type);
  return KtErr::kOk;
}

// Builds from the inside out: geometries, then the body that takes them, then the record that lets
// unload find the body. Until a step succeeds, its failure path must undo the earlier ones, since
// nothing else refers to them yet.
KtErrorCode KtPhysicsRagDollLoader::bodyPart(uint32_t index) {
  KtPhysicsRagDollPart*& root = m_doll.rootPart;
  // Reserving once, at the first item, is enough; a list that already has capacity is left to grow
  // through append.
  if (index == 0 && (m_doll.parts.capacity() == 0)) {
    if (KtErrorCode code = reserve(m_doll.parts, m_itemCount)) return code;
  }
  char name[kPhysicsRagDollNameSize] = {};
  const char* worldText = nullptr;
  const char* localText = nullptr;
  KtXmlAttributeBinding<3> b;
  b.entries[0] = {Entry::kTextBuffer, "name", name, 0, kPhysicsRagDollNameSize};
  b.entries[1] = {Entry::kTextPointer, "worldTransform", &worldText, 0, 0};
  b.entries[2] = {Entry::kTextPointer, "localTransform", &localText, 0, 0};
  b.count = 3;
  // Name and worldTransform are required. Without a localTransform the part keeps the default
  // matrix of local.
  b.requiredMask = 3;
  if (KtErrorCode code = b.read(m_reader, nullptr)) return code;
  KtMatrix4 local;
  KtMatrix4 world;
  if (localText != nullptr && parseTyped("matrix4", localText, &local, 64) != KtErr::kOk)
    return KtError::setLast(KtErr::kIoError);
  if (parseTyped("matrix4", worldText, &world, 64) != KtErr::kOk) return KtError::setLast(KtErr::kIoError);
  // Column 3 is the translation. The offset's w is added as well, so it has to be 0 for the
  // translation's w to stay 1.
  world.col[3] = {world.col[3].x + m_offset.x, world.col[3].y + m_offset.y, world.col[3].z + m_offset.z,
                  world.col[3].w + m_offset.w};
  if (KtErrorCode code = enter(m_reader, "geometries", KtErr::kIoError)) return code;
  uint32_t count = 0;
  if (KtErrorCode code = readCount(m_reader, count)) return code;
  KT_FAIL_IF(count > kMaxPartGeometries, KtErr::kMissingObject, "ragdoll: part %s has %u geometries", name, count);
  KtPhysicsGeometry* slots[kMaxPartGeometries] = {};
  KtErrorCode code = KtErr::kOk;
  // The loop carries the code instead of returning, because geometries made in earlier rounds must
  // be dropped first.
  for (uint32_t i = 0; i < count && code == 0; ++i) {
    code = enter(m_reader, "geometry", KtErr::kIoError);
    if (code == 0) code = geometry(slots[i]);
    if (code == 0) code = leave(m_reader);
  }
  if (code == 0) code = leave(m_reader);  // geometries
  // Empty slots (types 5 to 7) are left out of the body.
  KtPhysicsRigidBodyDesc d;
  // Closes the gaps: slots holding A, null, B become geometries A, B with a count of 2.
  for (KtPhysicsGeometry* g : slots)
    if (g != nullptr) d.geometries[d.geometryCount++] = g;
  auto dropGeometries = [&] {
    for (int32_t i = 0; i < d.geometryCount; ++i) m_doll.world->destroyObject(d.geometries[i]);
  };
  if (code != 0) {
    dropGeometries();  // not in a body yet: nobody else would end them
    return code;
  }
  d.motionType = 0;
  d.mass = 1.0f;
  // A part without geometry keeps the given unit mass.
  d.hasMassProperties = d.geometryCount == 0 ? 1 : 0;
  d.linearSleepSpeed = 0.1f;
  d.angularSleepSpeed = 0.1f;
  d.timeToSleep = 1.0f;
  d.sphereRadius = 1.0f;
  d.sphereMass = 1.0f;
  // The offset has been added to this matrix already, so the body starts at its final place.
  d.transform = world;
  d.hasTransform = 1;
  d.startSimulated = 1;
  KtPhysicsRigidBody* body = m_doll.world->createRigidBody(d);
  // With no body made, the geometries are still without an owner and are destroyed one by one.
  if (body == nullptr) {
    dropGeometries();
    return KT_FAIL(KtErr::kMissingObject, "ragdoll: no body for part %s", name);
  }
  void* memory = m_doll.allocator->allocateAligned(sizeof(KtPhysicsRagDollPart), 16);
  KtPhysicsRagDollPart* part = memory != nullptr ? new (memory) KtPhysicsRagDollPart(m_doll.allocator) : nullptr;
  if (part == nullptr || m_doll.parts.append(part) != KtErr::kOk) {
    // The body now owns the geometries, so destroying the body is enough; dropping them as well
    // would end them twice.
    if (part != nullptr) ktPoolDelete(m_doll.allocator, part);
    m_doll.world->destroyObject(body);
    return KT_FAIL(KtErr::kNoMemory, "ragdoll: no room for part %s", name);
  }
  part->childJoints.setAlignment(4);
  memcpy(part->name, name, sizeof(name));
  part->body = body;
  part->localTransform = local;
  // The first part read becomes the root, whatever the hierarchy section says later. Its position
  // in the document therefore matters.
  if (root == nullptr) root = part;
  return KtErr::kOk;
}

KtErrorCode KtPhysicsRagDollLoader::joint(uint32_t index) {
  // As with the parts, the section's count serves as a capped hint for the list.
  if (index == 0 && m_doll.joints.capacity() == 0) {
    if (KtErrorCode code = reserve(m_doll.joints, m_itemCount)) return code;
  }
  char name[kPhysicsRagDollNameSize] = {};
  uint32_t parentId = 0;
  uint32_t childId = 0;
  const char* frames[3] = {};
  const char* types[2] = {};
  const char* floats[9] = {};
  KtXmlAttributeBinding<17> b;
  b.entries[0] = {Entry::kTextBuffer, "name", name, 0, kPhysicsRagDollNameSize};
  b.entries[1] = {Entry::kUInt32, "parentBodyPartId", &parentId, 0, 0};
  b.entries[2] = {Entry::kUInt32, "childBodyPartId", &childId, 0, 0};
  b.entries[3] = {Entry::kTextPointer, "worldLinearMatrixForChild", &frames[0], 0, 0};
  b.entries[4] = {Entry::kTextPointer, "worldAngularMatrixForChild", &frames[1], 0, 0};
  b.entries[5] = {Entry::kTextPointer, "worldAngularMatrixForParent", &frames[2], 0, 0};
  b.entries[6] = {Entry::kTextPointer, "zAxisRotationType", &types[0], 0, 0};
  b.entries[7] = {Entry::kTextPointer, "zAxisRotationLimitAngle", &floats[0], 0, 0};
  b.entries[8] = {Entry::kTextPointer, "zAxisRotationSpringK", &floats[1], 0, 0};
  b.entries[9] = {Entry::kTextPointer, "zAxisRotationSpringS", &floats[2], 0, 0};
  b.entries[10] = {Entry::kTextPointer, "zAxisTangentSpringS", &floats[3], 0, 0};
  b.entries[11] = {Entry::kTextPointer, "zAxisTwistType", &types[1], 0, 0};
  b.entries[12] = {Entry::kTextPointer, "zAxisTwistLimitAngle", &floats[4], 0, 0};
  b.entries[13] = {Entry::kTextPointer, "zAxisTwistSpringK", &floats[5], 0, 0};
  b.entries[14] = {Entry::kTextPointer, "zAxisTwistSpringS", &floats[6], 0, 0};
  b.entries[15] = {Entry::kTextPointer, "breakLinearImpulse", &floats[7], 0, 0};
  b.entries[16] = {Entry::kTextPointer, "breakAngularImpulse", &floats[8], 0, 0};
  b.count = 17;
  // Bits 0 to 16 are set, so a joint that lacks one of its attributes is refused as a whole.
  b.requiredMask = (1u << 17) - 1u;
  if (KtErrorCode code = b.read(m_reader, nullptr)) return code;
  KtPhysicsConstraintDesc d;
  // Kept in the same order as frames, so that index k joins a text with its destination: linear,
  // then angular for the child, then angular for the parent.
  KtMatrix4* matrices[3] = {&d.linearFrame, &d.childFrame, &d.parentFrame};
  uint32_t typeValues[2] = {};
  float values[9] = {};
  KtErrorCode code = KtErr::kOk;
  for (int k = 0; k < 3 && code == 0; ++k) code = parseTyped("matrix4", frames[k], matrices[k], 64);
  for (int k = 0; k < 2 && code == 0; ++k) code = parseTyped("uint32", types[k], &typeValues[k], 4);
  // Values 0 to 3 are the rotation limit, its two springs and the tangent spring, 4 to 6 the
  // twist, and 7 and 8 the break impulses. This follows the entry list above and the assignments
  // below; a change to one needs the others.
  for (int k = 0; k < 9 && code == 0; ++k) code = parseTyped("float", floats[k], &values[k], 4);
  if (code != 0) return KtError::setLast(KtErr::kIoError);
  // The ids are positions in the parts list, so the parts must have been read. An id beyond the
  // list gives null and is refused here, before the bodies are used.
  KtPhysicsRagDollPart* parent = m_doll.getPart(parentId);
  KtPhysicsRagDollPart* child = m_doll.getPart(childId);
  KT_FAIL_IF(parent == nullptr || child == nullptr, KtErr::kMissingObject, "ragdoll: joint %s names part %u or %u of %u",
             name, parentId, childId, m_doll.getPartCount());
  // The child is body A and the parent the other one. framesOnA below goes with this order, so the
  // two cannot be swapped on their own.
  d.bodyA = child->body;
  d.other = parent->body;
  d.debugDraw = 1;
  // The offset goes on the linear frame alone. The child and parent frames are the document's
  // angular matrices and stay as read.
  KtVector4& o = d.linearFrame.col[3];
  o = {o.x + m_offset.x, o.y + m_offset.y, o.z + m_offset.z, o.w + m_offset.w};
  d.zAxisRotationType = static_cast<int32_t>(typeValues[0]);
  d.zAxisRotationLimitAngle = values[0];
  d.zAxisRotationSpringK = values[1];
  d.zAxisRotationSpringS = values[2];
  d.zAxisTangentSpringS = values[3];
  d.zAxisTwistType = static_cast<int32_t>(typeValues[1]);
  d.zAxisTwistLimitAngle = values[4];
  d.zAxisTwistSpringK = values[5];
  d.zAxisTwistSpringS = values[6];
  d.breakLinearImpulse = values[7];
  d.breakAngularImpulse = values[8];
  d.framesOnA = 1;
  KtPhysicsConstraint* constraint = m_doll.world->createConstraint(d);
  KT_FAIL_IF(constraint == nullptr, KtErr::kMissingObject, "ragdoll: no constraint for joint %s", name);
  auto* record = static_cast<KtPhysicsRagDollJoint*>(m_doll.allocator->allocateAligned(sizeof(KtPhysicsRagDollJoint), 4));
  if (record != nullptr) new (record) KtPhysicsRagDollJoint();
  if (record == nullptr || m_doll.joints.append(record) != KtErr::kOk) {
    if (record != nullptr) ktPoolFree(m_doll.allocator, record);
    // unload reaches constraints through the joints list, so one that could not be listed has to
    // be destroyed now.
    m_doll.world->destroyObject(constraint);
    return KT_FAIL(KtErr::kNoMemory, "ragdoll: no room for joint %s", name);
  }
  memcpy(record->name, name, sizeof(name));
  record->constraint = constraint;
  // Plain pointers to records owned by the doll's parts list; they hold until unload deletes the
  // parts.
  record->parent = parent;
  record->child = child;
  return KtErr::kOk;
}

// The hierarchy passes a joint list and the groups pass a part list, with null for the other. The
// target list holds pointers it does not own: the records belong to the doll.
KtErrorCode KtPhysicsRagDollLoader::idList(const char* listName, const char* itemName,
                                           KtVector<KtPhysicsRagDollJoint*>* joints,
                                           KtVector<KtPhysicsRagDollPart*>* parts) {
  if (KtErrorCode code = enter(m_reader, listName, KtErr::kIoError)) return code;
  uint32_t count = 0;
  if (KtErrorCode code = readCount(m_reader, count)) return code;
  if (joints != nullptr) {
    if (KtErrorCode code = reserve(*joints, count)) return code;
  }
  if (parts != nullptr) {
    if (KtErrorCode code = reserve(*parts, count)) return code;
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (KtErrorCode code = enter(m_reader, itemName, KtErr::kIoError)) return code;
    uint32_t id = 0;
    KtXmlAttributeBinding<1> b;
    b.entries[0] = {Entry::kUInt32, "id", &id, 0, 0};
    b.count = 1;
    b.requiredMask = 1;
    if (KtErrorCode code = b.read(m_reader, nullptr)) return code;
    // An id outside the doll's list is appended as null without an error. Positions thus still
    // match the document, and code that walks the list has to expect nulls.
    if (joints != nullptr && joints->append(m_doll.getJoint(id)) != KtErr::kOk) return KtErr::kNoMemory;  // recorded
    if (parts != nullptr && parts->append(m_doll.getPart(id)) != KtErr::kOk) return KtErr::kNoMemory;     // recorded
    if (KtErrorCode code = leave(m_reader)) return code;
  }
  return leave(m_reader);
}

KtErrorCode KtPhysicsRagDollLoader::hierarchy(uint32_t index) {
  // Entries carry no part id of their own: entry i describes part i. More entries than parts is an
  // error, while fewer leave the remaining parts without links.
  KtPhysicsRagDollPart* part = m_doll.getPart(index);
  KT_FAIL_IF(part == nullptr, KtErr::kMissingObject, "ragdoll: hierarchy entry %u of %u parts", index,
             m_doll.getPartCount());
  if (KtErrorCode code = enter(m_reader, "parentJoint", KtErr::kIoError)) return code;
  uint32_t id = 0;
  KtXmlAttributeBinding<1> b;
  b.entries[0] = {Entry::kUInt32, "id", &id, 0, 0};
  b.count = 1;
  b.requiredMask = 1;
  if (KtErrorCode code = b.read(m_reader, nullptr)) return code;
  // An id beyond the joints gives null, which is stored as no parent joint. That is how a part
  // without a parent can be written, since the id attribute itself is required.
  part->parentJoint = m_doll.getJoint(id);
  if (KtErrorCode code = leave(m_reader)) return code;
  return idList("childJoints", "childJoint", &part->childJoints, nullptr);
}

KtErrorCode KtPhysicsRagDollLoader::group(uint32_t index) {
  if (index == 0 && m_doll.groups.capacity() == 0) {
    if (KtErrorCode code = reserve(m_doll.groups, m_itemCount)) return code;
  }
  char name[kPhysicsRagDollNameSize] = {};
  uint32_t collisionGroup = 0;
  KtXmlAttributeBinding<2> b;
  b.entries[0] = {Entry::kTextBuffer, "name", name, 0, kPhysicsRagDollNameSize};
  b.entries[1] = {Entry::kUInt32, "collisionGroup", &collisionGroup, 0, 0};
  b.count = 2;
  b.requiredMask = 3;
  if (KtErrorCode code = b.read(m_reader, nullptr)) return code;
  void* memory = m_doll.allocator->allocateAligned(sizeof(KtPhysicsRagDollGroup), 4);
  auto* g = memory != nullptr ? new (memory) KtPhysicsRagDollGroup(m_doll.allocator) : nullptr;
  if (g == nullptr || m_doll.groups.append(g) != KtErr::kOk) {
    // Deleted and not just freed, because the group's own parts list has to be destructed too.
    if (g != nullptr) ktPoolDelete(m_doll.allocator, g);
    return KT_FAIL(KtErr::kNoMemory, "ragdoll: no room for group %s", name);
  }
  g->parts.setAlignment(4);
  memcpy(g->name, name, sizeof(name));
  // Recorded for the group; the geometries of its parts are not changed here.
  g->collisionGroup = collisionGroup;
  // The group is in the doll's list by now, so if an id fails to read, unload still finds and
  // deletes it.
  return idList("bodyPartIds", "bodyPartId", nullptr, &g->parts);
}

KtErrorCode KtPhysicsRagDollLoader::boneMap(uint32_t index) {
  if (index == 0 && m_doll.boneMaps.capacity() == 0) {
    if (KtErrorCode code = reserve(m_doll.boneMaps, m_itemCount)) return code;
  }
  // Read into a local first, so a malformed entry costs no allocation. The part is kept as the
  // index read and not turned into a pointer, unlike in the joints.
  KtPhysicsRagDollBoneMap map;
  KtXmlAttributeBinding<2> b;
  b.entries[0] = {Entry::kUInt32, "boneId", &map.boneId, 0, 0};
  b.entries[1] = {Entry::kUInt32, "bodyPartId", &map.bodyPartIndex, 0, 0};
  b.count = 2;
  b.requiredMask = 3;
  if (KtErrorCode code = b.read(m_reader, nullptr)) return code;
  auto* record = static_cast<KtPhysicsRagDollBoneMap*>(m_doll.allocator->allocateAligned(sizeof(map), 4));
  if (record != nullptr) *record = map;
  if (record == nullptr || m_doll.boneMaps.append(record) != KtErr::kOk) {
    if (record != nullptr) ktPoolFree(m_doll.allocator, record);
    return KT_FAIL(KtErr::kNoMemory, "ragdoll: no room for bone map %u", index);
  }
  return KtErr::kOk;
}

// Sets up empty lists on the pool and makes nothing in the world. The world must stay alive for as
// long as the doll is loaded, because unload calls into it.
KtPhysicsRagDoll::KtPhysicsRagDoll(KtIAllocPool* pool, KtPhysicsWorld* physicsWorld, uint32_t value)
    : allocator(pool), world(physicsWorld), userValue(value), parts(pool), joints(pool), groups(pool), boneMaps(pool) {
  parts.setAlignment(4);
  joints.setAlignment(4);
  groups.setAlignment(4);
  boneMaps.setAlignment(4);
}

// Calling this after an explicit unload does no harm, as the lists are empty by then.
KtPhysicsRagDoll::~KtPhysicsRagDoll() { (void)unload(); }

KtErrorCode KtPhysicsRagDoll::load(KtIXmlReader& reader, const KtVector4& rootOffset) {
  // unload clears the world pointer, so a doll that was taken down is refused here and cannot be
  // loaded again.
  KT_FAIL_IF(world == nullptr, KtErr::kNotAllowed, "ragdoll %s: no world to load into", name);
  KtPhysicsRagDollLoader loader(*this, reader, rootOffset);
  return loader.run();
}

// Joints go before parts because a constraint refers to two bodies, which must still exist when it
// is destroyed. Part and joint records also point at each other, but those pointers are not
// followed here.
KtErrorCode KtPhysicsRagDoll::unload() {
  for (uint32_t i = 0; i < joints.count(); ++i) {
    KtPhysicsRagDollJoint* j = joints[i];
    if (j->constraint != nullptr && world != nullptr) world->destroyObject(j->constraint);
    // A joint record is freed without a destructor, while a part needs ktPoolDelete for the
    // childJoints list it holds.
    ktPoolFree(allocator, j);
  }
  (void)joints.setCapacity(0, KtVector<KtPhysicsRagDollJoint*>::kUnbounded);  // shrinking cannot fail
  for (uint32_t i = 0; i < parts.count(); ++i) {
    KtPhysicsRagDollPart* p = parts[i];
    // Destroying the body takes its geometries along, so they have no separate loop.
    if (p->body != nullptr && world != nullptr) world->destroyObject(p->body);
    ktPoolDelete(allocator, p);
  }
  (void)parts.setCapacity(0, KtVector<KtPhysicsRagDollPart*>::kUnbounded);  // shrinking cannot fail
  for (uint32_t i = 0; i < boneMaps.count(); ++i) ktPoolFree(allocator, boneMaps[i]);
  (void)boneMaps.setCapacity(0, KtVector<KtPhysicsRagDollBoneMap*>::kUnbounded);  // shrinking cannot fail
  for (uint32_t i = 0; i < groups.count(); ++i) ktPoolDelete(allocator, groups[i]);
  (void)groups.setCapacity(0, KtVector<KtPhysicsRagDollGroup*>::kUnbounded);  // shrinking cannot fail
  world = nullptr;
  return KtErr::kOk;
}

// Passes the flag to the bodies, where exactly 1 switches simulation on. A part without a body
// stops the loop with an error, and the parts before it keep the new setting.
KtErrorCode KtPhysicsRagDoll::setSimulated(int32_t flag) {
  for (uint32_t i = 0; i < parts.count(); ++i) {
    KT_FAIL_IF(parts[i]->body == nullptr, KtErr::kMissingObject, "ragdoll %s: part %u has no body", name, i);
    parts[i]->body->setSimulated(flag);
  }
  return KtErr::kOk;
}

// Works through the parts like setSimulated, with the same partial effect if a body is missing.
KtErrorCode KtPhysicsRagDoll::setGeometriesFlag6(uint32_t flag) {
  for (uint32_t i = 0; i < parts.count(); ++i) {
    KT_FAIL_IF(parts[i]->body == nullptr, KtErr::kMissingObject, "ragdoll %s: part %u has no body", name, i);
    parts[i]->body->setGeometriesBit6(flag);
  }
  return KtErr::kOk;
}

KtErrorCode KtPhysicsRagDoll::setRayQueryable(int32_t flag) {
  for (uint32_t i = 0; i < parts.count(); ++i) {
    KT_FAIL_IF(parts[i]->body == nullptr, KtErr::kMissingObject, "ragdoll %s: part %u has no body", name, i);
    // Walks the geometries through their handles. A body without geometries is passed over, and a
    // non-zero flag, negative ones included, switches ray queries on.
    for (KtPhysicsGeometry* g = parts[i]->body->getFirstGeometry(); g != nullptr; g = g->getNext())
      g->setRayQueryable(static_cast<uint32_t>(flag));
  }
  return KtErr::kOk;
}
