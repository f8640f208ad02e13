// Fixture of the physics components: a physics module over a counting heap with component
// definitions, world objects read from template text, and the pools checked at the end.
#pragma once

#include "base/containers/kt_vector.h"
#include "physics/components/kt_physics_system_module.h"
#include "support/kt_failing_pool.h"
#include "world/kt_game_object_definitions.h"
#include "world/kt_game_object_instances.h"
#include "world/kt_world_object_component.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

struct KtComponentInitContext;
class KtGameComponentHierarchy;

class KtPhysicsModuleTest : public ::testing::Test {
protected:
  KtPhysicsModuleTest();
  ~KtPhysicsModuleTest() override;
  void SetUp() override;
  void TearDown() override;

  KtPhysicsSystemSetup setup();
  KtErrorCode readTemplates(const std::string& xml);
  // Physics property templates into the module's store.
  void loadPropertyTemplates(const std::string& xml);
  // A "PYRB" model file published under guid, read with the module's templates; the
  // definitions resolve assets through it. TearDown takes it away again.
  void addModelAsset(uint64_t guid, const std::vector<uint8_t>& file);
  // A ragdoll description ("RGDX", an XML asset) published under guid the same way.
  void addRagDollAsset(uint64_t guid, const std::string& xml);
  // An object of template tmpl with overrides (a values list body); null with lastCode set.
  KtGameComponentHierarchy* build(const char* tmpl, const std::string& overrides = "");
  // The seven stages once, with the frame's real delta dt.
  void frame(double dt, bool paused = false);
  KtPhysicsWorld& world() { return *module.getWorld(); }

  KtWorkerSet* workerSet = nullptr;  // the world's "physics" workers; null steps inline
  KtFailingPool heap;
  KtGameObjectDefinitions defs;
  KtVector<KtTemplateName> added;
  KtWorldObjectComponentFactory worldFactory;
  KtPhysicsSystemModule module;
  KtPhysicsUpdateStage1 stage1;
  KtPhysicsUpdateStage2 stage2;
  KtPhysicsUpdateStage3 stage3;
  KtPhysicsUpdateStage4 stage4;
  KtPhysicsUpdateStage5 stage5;
  KtPhysicsUpdateStage6 stage6;
  KtPhysicsUpdateStage7 stage7;
  std::vector<KtComponentInitContext*> definitions;
  std::vector<KtGameComponentHierarchy*> roots;
  KtErrorCode lastCode = 0;

private:
  struct ModelAssets;
  std::unique_ptr<ModelAssets> m_models;
};

// The matrix text of a translation, for "transform" and "local_xform" values.
std::string ktPhysicsMatrixText(float x, float y, float z);
