// A physics world of its own whose materials come from one document, for the surface blocks'
// and the contact rules' tests.
#pragma once

#include "physics/kt_physics_material_library.h"
#include "physics/kt_physics_world.h"
#include "physics/solver/kt_physics_simulation.h"
#include "support/kt_load_xml.h"
#include "track/surface_material_properties.h"

#include <memory>
#include <string>

// A small world whose materials come from one document, with the surface block reserved first.
struct MaterialWorld {
  explicit MaterialWorld(const std::string& materials, bool registerFirst = true) {
    desc.heap = &KtMemorySystem::getDefault();
    desc.objectHeap = &KtMemorySystem::getDefault();
    world = std::make_unique<KtPhysicsWorld>(desc);
    EXPECT_EQ(world->init(desc), 0);
    library = std::make_unique<KtPhysicsMaterialLibrary>(&KtMemorySystem::getDefault(), world.get(), 4);
    if (registerFirst) SurfaceMaterialProperties::registerWithPhysics(library.get());
    const auto doc = ktLoadXml(materials);
    EXPECT_EQ(library->load(doc->getRootElement()), 0);
    if (!registerFirst) SurfaceMaterialProperties::registerWithPhysics(library.get());
  }
  ~MaterialWorld() { SurfaceMaterialProperties::registerWithPhysics(nullptr); }
  const KtPhysicsMaterial* material(uint32_t i) const { return world->getSimulation()->getMaterialTable().get(i); }
  const SurfaceMaterialProperties* block(uint32_t i) const { return SurfaceMaterialProperties::get(material(i)); }

  KtPhysicsWorldDesc desc;
  std::unique_ptr<KtPhysicsWorld> world;
  std::unique_ptr<KtPhysicsMaterialLibrary> library;
};
