// "PYRB" writing: little-endian words, length-prefixed strings, aligned vertex blocks.
#include "kt_rigid_body_model_builder.h"

#include <cstring>

namespace {
// Appends to one buffer that holds the file from its first byte, so bytes.size() is also the file
// offset that padFor aligns against. A separate Out per shape would align to the wrong base.
struct Out {
  std::vector<uint8_t> bytes;
  void u32(uint32_t v) {
    for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(v >> (8 * k)));
  }
  void f32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    u32(v);
  }
  void text(const std::string& s) {
    u32(static_cast<uint32_t>(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
  }
  void matrix(const float* m) {
    for (int i = 0; i < 16; ++i) f32(m[i]);
  }
  // A padding length and that many zeros, so that after `after` more bytes the position is
  // a multiple of 16.
  void padFor(size_t after) {
    // The 4 is the padding length word itself, written before the zeros. At offset 20 with after =
    // 16, pad grows to 8, since 20 + 4 + 8 + 16 = 48.
    size_t pad = 0;
    while ((bytes.size() + 4 + pad + after) % 16 != 0) ++pad;
    u32(static_cast<uint32_t>(pad));
    bytes.insert(bytes.end(), pad, 0);
  }
};

void shape(Out& o, const KtModelShapeSource& s) {
  o.u32(s.type);
  o.u32(s.hasLocal ? 1 : 0);
  if (s.hasLocal) o.matrix(s.local);
  o.u32(s.trigger);
  o.f32(0.0f);
  o.f32(0.0f);
  // Four raw bytes with no length prefix, unlike the strings below.
  o.bytes.insert(o.bytes.end(), s.tag, s.tag + 4);
  o.u32(s.group);
  o.text(s.shapeTemplate);
  o.text(s.name);
  switch (s.type) {
    case 0:
      for (int i = 0; i < 4; ++i) o.f32(s.params[i]);
      break;
    case 3:
      o.f32(s.params[0]);
      break;
    case 4: case 5: case 6:
      o.f32(s.params[0]);
      o.f32(s.params[1]);
      break;
    case 9: {
      o.padFor(16);  // vertex count, index count and 8 bytes come before the vertices
      o.u32(static_cast<uint32_t>(s.vertices.size() / 3));
      o.u32(static_cast<uint32_t>(s.indices.size()));
      o.u32(0);
      o.u32(0);
      // Stops before an incomplete last vertex, matching the rounded-down count above: 7 floats
      // give a count of 2 and two vertices.
      for (size_t v = 0; v + 2 < s.vertices.size(); v += 3) {
        o.f32(s.vertices[v]);
        o.f32(s.vertices[v + 1]);
        o.f32(s.vertices[v + 2]);
        // The fourth float makes each vertex 16 bytes, so the ones after the first stay aligned
        // too.
        o.f32(1.0f);
      }
      for (uint32_t i : s.indices) o.u32(i);
      break;
    }
    case 7:
    case 12:
      // Without a blob, raw has to supply everything after the name, including any counts, size
      // and padding.
      if (s.blob.empty()) {
        o.bytes.insert(o.bytes.end(), s.raw.begin(), s.raw.end());
        break;
      }
      if (s.type == 7) {
        o.u32(s.listCounts[0]);
        o.u32(s.listCounts[1]);
      }
      o.u32(static_cast<uint32_t>(s.blob.size()));
      // The block starts right after the zeros, so nothing may be written between this call and
      // the insert.
      o.padFor(0);
      o.bytes.insert(o.bytes.end(), s.blob.begin(), s.blob.end());
      break;
    default:
      o.bytes.insert(o.bytes.end(), s.raw.begin(), s.raw.end());
  }
}
} // namespace

namespace KtRigidBodyModelBuilder {
std::vector<uint8_t> write(const std::vector<KtModelSource>& models, uint32_t version) {
  Out o;
  o.u32(version);
  o.u32(static_cast<uint32_t>(models.size()));
  for (const KtModelSource& m : models) {
    o.text(m.name);
    o.u32(static_cast<uint32_t>(m.bodies.size()));
    o.u32(static_cast<uint32_t>(m.constraints.size()));
    for (const KtModelBodySource& b : m.bodies) {
      o.text(b.name);
      o.text(b.bodyTemplate);
      o.text(b.attachment);
      o.u32(b.isFixed);
      o.f32(0.0f);
      o.u32(b.hasTransform ? 1 : 0);
      // The matrix is present only when the flag before it is 1; otherwise the shape count follows
      // directly.
      if (b.hasTransform) o.matrix(b.transform);
      o.u32(static_cast<uint32_t>(b.shapes.size()));
      for (const KtModelShapeSource& s : b.shapes) shape(o, s);
    }
    for (const KtModelConstraintSource& c : m.constraints) {
      o.matrix(c.frame);
      o.text(c.name);
      o.text(c.secondName);
      o.text(c.constraintTemplate);
      o.u32(static_cast<uint32_t>(c.bodyA));
      // The cast keeps the bit pattern, so the default -1 is stored as 0xFFFFFFFF.
      o.u32(static_cast<uint32_t>(c.bodyB));
    }
  }
  return o.bytes;
}
} // namespace KtRigidBodyModelBuilder
