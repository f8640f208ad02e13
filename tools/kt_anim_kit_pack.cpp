// kt_anim_kit_pack <description> <output file>: writes a morpheme network asset's payload ("MRNW")
// holding one animation-kit network definition. Description lines ('#' starts a comment):
//   network <name>
//   node <path> <animation id, - for none> <root speed> <used-bone mask, hex>
//   message <name> <id>
//   control <name> <node>
//   transition <from node> <to node> <message id>
//   bone <name> <parent, -1 for a root> <tx> <ty> <tz> <qx> <qy> <qz> <qw>
//   event <node> <time> <duration, 0 for a discrete event> <user number> <name>
// The payload's bundle sits at a 128-byte boundary of the file: load it 128-byte aligned.
#include "kt_anim_kit_builder.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {
namespace B = KtAnimKitBuilder;

struct Description {
  std::string name;
  std::vector<B::Node> nodes;
  std::vector<B::Named> messages, controls;
  std::vector<B::Transition> transitions;
  std::vector<B::Bone> bones;
  std::vector<B::Event> events;
};

// The kit registers bundle objects by id process-wide: each network's definition takes its name's
// FNV-1a hash.
uint32_t idOf(const std::string& name) {
  uint32_t h = 2166136261u;
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  return h;
}

// One line into the description; false when it cannot be read.
bool readLine(const std::string& line, Description& d) {
  std::istringstream in(line);
  std::string kind;
  if (!(in >> kind) || kind[0] == '#') return true;
  if (kind == "network") return static_cast<bool>(in >> d.name);
  if (kind == "node") {
    B::Node n;
    std::string animation, mask;
    if (!(in >> n.path >> animation >> n.speed >> mask)) return false;
    n.animationId = animation == "-" ? 0xFFFFFFFFu : static_cast<uint32_t>(std::strtoul(animation.c_str(), nullptr, 10));
    n.boneMask = static_cast<uint32_t>(std::strtoul(mask.c_str(), nullptr, 16));
    d.nodes.push_back(n);
    return true;
  }
  if (kind == "message" || kind == "control") {
    B::Named n;
    if (!(in >> n.name >> n.value)) return false;
    (kind == "message" ? d.messages : d.controls).push_back(n);
    return true;
  }
  if (kind == "transition") {
    B::Transition t;
    if (!(in >> t.from >> t.to >> t.message)) return false;
    d.transitions.push_back(t);
    return true;
  }
  if (kind == "bone") {
    B::Bone b;
    if (!(in >> b.name >> b.parent >> b.translation[0] >> b.translation[1] >> b.translation[2] >> b.rotation[0] >>
          b.rotation[1] >> b.rotation[2] >> b.rotation[3]))
      return false;
    d.bones.push_back(b);
    return true;
  }
  if (kind == "event") {
    B::Event e;
    if (!(in >> e.node >> e.time >> e.duration >> e.user >> e.name)) return false;
    d.events.push_back(e);
    return true;
  }
  return false;
}
} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kt_anim_kit_pack <description> <output file>\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "kt_anim_kit_pack: cannot read %s\n", argv[1]);
    return 1;
  }
  Description d;
  std::string line;
  for (uint32_t number = 1; std::getline(in, line); ++number)
    if (!readLine(line, d)) {
      std::fprintf(stderr, "kt_anim_kit_pack: %s:%u: cannot read \"%s\"\n", argv[1], number, line.c_str());
      return 1;
    }
  if (d.name.empty() || d.nodes.empty()) {
    std::fprintf(stderr, "kt_anim_kit_pack: %s names no network or node\n", argv[1]);
    return 1;
  }
  const std::vector<uint8_t> definition = B::definition(d.nodes, d.messages, d.controls, d.transitions, d.bones, d.events);
  const std::vector<uint8_t> payload = B::payload(d.name, {}, B::bundle({{10, idOf(d.name), definition}}));
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(payload.data()), static_cast<std::streamsize>(payload.size()));
  if (!out) {
    std::fprintf(stderr, "kt_anim_kit_pack: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
