// Building the track's static collision: the package's pieces as geometries of one fixed
// object, indexed in the track collision grid.
#include "physics/components/kt_physics_system_module.h"

#include "base/core/kt_log.h"
#include "physics/collision/kt_track_package.h"
#include "physics/kt_physics.h"
#include "physics/kt_physics_object.h"
#include "physics/shapes/kt_collision_terrain.h"


// Turns a track package into static collision and removes it again. Building runs in two passes
// over the package: the first decodes and checks every piece and works out how finely each top
// cell of the grid must be divided, the second makes the geometries, adds them to one fixed object
// and inserts them in the grid. The world owns the fixed object, while the grid indexes the same
// pieces, so removal destroys the object and clears the grid together. Removal also works when
// nothing was built, which lets a build begin with it.
KtErrorCode KtPhysicsSystemModule::destroyTrackCollision() {
  KtPhysicsFixedObject* fixed = m_trackGrid.getFixedObject();
  if (fixed == nullptr) fixed = m_trackFixedObject;
  // the fixed object takes the pieces with it
  if (fixed != nullptr && m_world != nullptr) m_world->destroyObject(fixed);
  m_trackFixedObject = nullptr;
  m_trackGrid.clear();
  return 0;
}

// The old collision is removed before the new package is opened, so a package that fails its
// checks leaves the track with no collision, not with the previous one.
KtErrorCode KtPhysicsSystemModule::buildTrackCollision(const uint8_t* data, uint32_t size) {
  KT_FAIL_IF(m_world == nullptr, KtErr::kNotAllowed, "PhysicsSystem: track collision before initialise");
  // A second build would leave the first one's pieces colliding in the world.
  (void)destroyTrackCollision();
  KtTrackPackage package;
  if (KtErrorCode code = package.open(data, size)) return code;
  // Every piece is checked before anything is made.
  const uint32_t count = package.getCount();
  // One subdivision depth per top cell, starting at zero and indexed by z first, then x.
  uint8_t levels[KtTrackCollisionGrid::kTopCells][KtTrackCollisionGrid::kTopCells] = {};
  for (uint32_t i = 0; i < count; ++i) {
    const KtTrackPackageEntry entry = package.getEntry(i);
    KtTrackCell cell;
    if (KtErrorCode code = KtTrackPackage::decodeName(entry.name, entry.nameLength, cell)) return code;
    KtTrackPieceMesh mesh;
    if (KtErrorCode code = mesh.read(entry.data, entry.size)) return code;
    uint8_t& level = levels[cell.z / KtTrackCollisionGrid::kTopCellCodes][cell.x / KtTrackCollisionGrid::kTopCellCodes];
    // The deepest piece in a top cell decides its depth: pieces with 6 and 8 levels give 1 and
    // then 3, while 5 or fewer leave it alone. The first test also keeps the subtraction from
    // going below zero.
    if (cell.levels > 5 && cell.levels - 5 > level) level = static_cast<uint8_t>(cell.levels - 5);
  }
  KtPhysicsFixedObjectDesc desc;
  desc.hasTransform = 1;
  m_trackFixedObject = m_world->createFixedObject(desc);
  KT_FAIL_IF(m_trackFixedObject == nullptr, KtErr::kMissingObject, "PhysicsSystem: no fixed object for the track");
  // The grid needs the finished depths, so it is built after the whole first pass and before any
  // insert.
  if (KtErrorCode code = m_trackGrid.build(levels, m_pool)) {
    (void)destroyTrackCollision();
    return code;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const KtTrackPackageEntry entry = package.getEntry(i);
    KtTrackCell cell;
    KtTrackPieceMesh mesh;
    (void)KtTrackPackage::decodeName(entry.name, entry.nameLength, cell);  // checked above
    (void)mesh.read(entry.data, entry.size);
    KtPhysicsGeometryDesc g;
    // The geometry is given the package's own block and its size; the mesh read above supplies
    // only the bounds used for the grid.
    g.typeParams.p[0] = entry.data;
    g.typeParams.u[2] = entry.size;
    g.shellRadius = 0.02f;
    g.materialId = KtPhysics::makeTag("DRT+");
    g.tag = KtPhysics::makeTag("DRT+");
    g.rayQueryable = 1;
    g.bit6 = 1;
    KtPhysicsTerrainGeometry* piece = m_world->createTerrainMeshGeometry(g);
    KT_FAIL_IF(piece == nullptr, KtErr::kMissingObject, "PhysicsSystem: track piece %u (%.*s) not made", i,
               static_cast<int>(entry.nameLength), entry.name);
    if (m_trackFixedObject->addGeometry(piece) != 0) {
      // The piece is not yet part of the fixed object, so destroying that object would not remove
      // it and it has to be destroyed by itself.
      m_world->destroyObject(piece);
      return KT_FAIL(KtErr::kMissingObject, "PhysicsSystem: track piece %u not added", i);
    }
    // read() checked the block, its header included
    const auto* header = entry.size >= sizeof(KtTerrainMeshData) ? reinterpret_cast<const KtTerrainMeshData*>(entry.data) : nullptr;
    if (header != nullptr)
      KtLog::outputArgs("ENGINE", "PhysicsSystem: track piece %.*s: %u triangles, %u vertices\n",
                        static_cast<int>(entry.nameLength), entry.name, header->triangleCount, header->vertexCount);
    const uint32_t side = cell.side();
    // the piece knows its cell: its ground corrections hold only inside it
    piece->setGridRectangle(int32_t(cell.x), int32_t(cell.z), int32_t(cell.x + side), int32_t(cell.z + side), 65536);
    // The grid takes the last cell included, whereas the rectangle above is given the cell past
    // the end: a piece at x 64 with side 32 passes 96 there and 95 here.
    if (KtErrorCode code = m_trackGrid.insert(piece, mesh.boundsMin, mesh.boundsMax, cell.x, cell.z,
                                              cell.x + side - 1, cell.z + side - 1))
      return code;
  }
  KtLog::outputArgs("ENGINE", "PhysicsSystem: track collision of %u pieces\n", count);
  return 0;
}
