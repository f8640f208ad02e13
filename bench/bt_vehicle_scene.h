// Bullet's side of the vehicle benchmarks: a discrete dynamics world of raycast vehicles with
// four wheels each over one static ground shape, chassis boxes sharing one shape.
#pragma once

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

struct BtVehicleScene {
  struct Wheel {
    btVector3 hub;
    bool front;
  };

  // The ground shape (placed at groundOrigin) stays the scene's; the chassis box of halfExtents
  // weighs mass.
  BtVehicleScene(std::unique_ptr<btCollisionShape> groundShape, const btVector3& halfExtents, float mass,
                 const btVector3& groundOrigin = btVector3(0, 0, 0))
      : dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config), raycaster(&world), chassisMass(mass) {
    world.setGravity(btVector3(0, -9.81f, 0));
    ground = std::move(groundShape);
    groundBody = std::make_unique<btRigidBody>(0.0f, nullptr, ground.get());
    btTransform placed;
    placed.setIdentity();
    placed.setOrigin(groundOrigin);
    groundBody->setWorldTransform(placed);
    world.addRigidBody(groundBody.get());
    chassis = std::make_unique<btBoxShape>(halfExtents);
    chassis->calculateLocalInertia(mass, inertia);
  }
  ~BtVehicleScene() {
    for (auto& v : vehicles) world.removeVehicle(v.get());
    for (auto& b : bodies) world.removeRigidBody(b.get());
    world.removeRigidBody(groundBody.get());
  }
  // A chassis at origin with four wheels hanging down, rolling about x.
  btRaycastVehicle& addVehicle(const btVector3& origin, const Wheel (&wheels)[4], float suspensionRest, float radius) {
    btTransform pose;
    pose.setIdentity();
    pose.setOrigin(origin);
    motions.push_back(std::make_unique<btDefaultMotionState>(pose));
    bodies.push_back(std::make_unique<btRigidBody>(chassisMass, motions.back().get(), chassis.get(), inertia));
    bodies.back()->setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(bodies.back().get());
    vehicles.push_back(std::make_unique<btRaycastVehicle>(tuning, bodies.back().get(), &raycaster));
    btRaycastVehicle& v = *vehicles.back();
    v.setCoordinateSystem(0, 1, 2);
    for (const Wheel& w : wheels) v.addWheel(w.hub, btVector3(0, -1, 0), btVector3(-1, 0, 0), suspensionRest, radius, tuning, w.front);
    world.addVehicle(&v);
    return v;
  }

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world;
  btDefaultVehicleRaycaster raycaster;
  btRaycastVehicle::btVehicleTuning tuning;
  float chassisMass;
  btVector3 inertia;
  std::unique_ptr<btCollisionShape> ground, chassis;
  std::unique_ptr<btRigidBody> groundBody;
  std::vector<std::unique_ptr<btDefaultMotionState>> motions;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;
};
