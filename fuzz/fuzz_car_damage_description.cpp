// A vehicle damage asset's document: the damage description with its hull measurement and
// the body lattice built from its strength boxes.
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_document.h"
#include "base/xml/kt_xml_reader.h"
#include "physics/vehicle/kt_car_body_damage.h"
#include "physics/vehicle/kt_car_damage_description.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// Parses the input as XML, fills a damage description from the root element and configures a body
// lattice from that description. Input that does not parse ends the run early, before either
// object is made.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KtIAllocPool& pool = KtMemorySystem::getDefault();
  KtMemoryReadStream stream(data, static_cast<uint32_t>(size));
  KtXmlReader reader(&stream, &pool, 2048);
  KtXmlDocument document(&pool, 4096);
  if (document.load(reader) != 0) return 0;
  auto description = std::make_unique<KtCarDamageDescription>();
  description->read(document.getRootElement());
  auto body = std::make_unique<KtCarBodyDamage>();
  // The order is fixed by the short circuit: neighbours are linked only after configure returns 0,
  // and the lattice is used only when both succeed.
  if (body->configure(description.get(), KtVector4{-1.0f, 0.0f, -2.0f, 1.0f}, 0.5f, 5, 4, 9) == 0 &&
      body->linkNeighbours() == 0) {
    body->setState(1);
    body->reset();
    // Volatile keeps the result from being optimised away.
    volatile float y = body->displacePoint(KtVector4{0.1f, 0.2f, 0.3f, 1.0f}).y;
    (void)y;
  }
  return 0;
}
