// A physics materials document through the material library into a small world's table, with
// the game's surface block reserved on every material.
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_i_xml_tree_node.h"
#include "base/xml/kt_xml_document.h"
#include "base/xml/kt_xml_reader.h"
#include "physics/collision/kt_physics_material_table.h"
#include "physics/kt_physics_material_library.h"
#include "physics/kt_physics_world.h"
#include "physics/solver/kt_physics_simulation.h"
#include "track/surface_material_properties.h"

#include <cstddef>
#include <cstdint>

namespace {
// Parses the input as XML and, if that succeeds, has a material library load its root element into
// the table of a world made for this input, then reads the stored materials back. parseGrip is the
// callback registered for a 4-byte block: it writes the float only when the attribute read returns
// 0, and otherwise leaves the block as it was.
void parseGrip(void* block, const KtIXmlTreeNode* element) {
  float grip;
  if (element->getAttributeFloat("grip", grip) == 0) *static_cast<float*>(block) = grip;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KtIAllocPool& pool = KtMemorySystem::getDefault();
  KtMemoryReadStream stream(data, static_cast<uint32_t>(size));
  KtXmlReader reader(&stream, &pool, 2048);
  KtXmlDocument document(&pool, 4096);
  if (document.load(reader) != 0) return 0;
  KtPhysicsWorldDesc desc;
  desc.heap = &pool;
  desc.objectHeap = &pool;
  desc.maxFixedObjects = 1;
  desc.maxRigidBodies = 0;
  desc.maxLargeGeoms = 0;
  desc.maxSmallGeoms = 0;
  desc.maxConstraints = 0;
  KtPhysicsWorld world(desc);
  if (world.init(desc) != 0) return 0;
  KtPhysicsMaterialLibrary library(&pool, &world, 2);
  (void)library.registerExtension(4, parseGrip, 0);
  SurfaceMaterialProperties::registerWithPhysics(&library);
  if (library.load(document.getRootElement()) == 0) {
    const KtPhysicsMaterialTable& table = world.getSimulation()->getMaterialTable();
    // Volatile keeps the compiler from dropping the reads of each material, which have no other
    // use.
    volatile uint32_t sum = 0;
    for (uint32_t i = 0; i < table.getCount(); ++i) {
      sum = sum + table.get(i)->colour + table.get(i)->name;
      if (const SurfaceMaterialProperties* surface = SurfaceMaterialProperties::get(table.get(i)))
        sum = sum + surface->driveable + surface->audioSurfaceMaterial + static_cast<uint8_t>(surface->kickupEffect[15]);
    }
    (void)table.find(0x5452414bu);
  }
  // The library is a local, so the registration made above is withdrawn before it is destroyed. A
  // failed load reaches this line too; the earlier returns come before there is anything to
  // withdraw.
  SurfaceMaterialProperties::registerWithPhysics(nullptr);
  return 0;
}
