// Triangle-list creation from raw caller arrays: counts, indices, vertices and the edge
// limit all come from the input; a list that builds then meets a sphere and a shifted copy of
// itself.
#include "kt_fuzz_block_world.h"
#include "physics/collision/kt_indexed_triangle_contacts.h"
#include "physics/collision/kt_physics_contact_set.h"
#include "physics/constraints/kt_physics_contact_constraint.h"
#include "physics/shapes/kt_physics_triangle_list.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Input: edge limit (f32), vertex count (u16), triangle count (u16), then vertices (three
// f32 each) and indices (u16 each) for as far as the bytes go.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  float maxEdge;
  uint16_t vertexCount;
  uint16_t triangleCount;
  memcpy(&maxEdge, data, 4);
  memcpy(&vertexCount, data + 4, 2);
  memcpy(&triangleCount, data + 6, 2);
  data += 8;
  size -= 8;
  std::vector<KtVector4> vertices(vertexCount);
  for (KtVector4& v : vertices) {
    float xyz[3] = {0, 0, 0};
    const size_t take = size < 12 ? size : 12;
    memcpy(xyz, data, take);
    data += take;
    size -= take;
    v = {xyz[0], xyz[1], xyz[2], 1.0f};
  }
  std::vector<uint32_t> indices(static_cast<size_t>(triangleCount) * 3);
  for (uint32_t& index : indices) {
    uint16_t value = 0;
    const size_t take = size < 2 ? size : 2;
    memcpy(&value, data, take);
    data += take;
    size -= take;
    index = value;
  }
  KtPhysicsGeometryDesc d;
  d.typeParams.p[0] = vertices.data();
  d.typeParams.p[1] = indices.data();
  d.typeParams.u[4] = vertexCount;
  d.typeParams.u[5] = triangleCount;
  d.typeParams.f[6] = maxEdge;
  KtPhysicsIndexedTrianglesGeometry* h = ktFuzzBlockWorld()->createIndexedTrianglesGeometry(d);
  if (h != nullptr) {
    float fractions[8];
    (void)h->triangles->clipLine({0, 10, 0, 1}, {0, -20, 0, 0}, fractions, 8);
    KtTriangleContact records[kTriangleContactCapacity];
    int32_t count = 0;
    (void)KtPhysicsTriangleList::collideSphere(h->triangles, {0, 0, 0, 1}, 1.0f, records, count,
                                               kTriangleContactCapacity);
    const KtMatrix4 identity;
    KtMatrix4 shifted;
    shifted.col[3] = {0.1f, 0.2f, 0.3f, 1.0f};
    KtPhysicsContactConstraint contacts[4];
    (void)KtPhysics::indexedTriPairContacts(h->triangles, h->triangles, contacts, 4, nullptr, &shifted, &shifted,
                                            &identity, &identity, nullptr);
    ktFuzzBlockWorld()->destroyObject(h);
  }
  return 0;
}
