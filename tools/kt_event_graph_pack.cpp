// kt_event_graph_pack <description> <output base>: writes an "EVGT" event-graph asset from its
// text description (the format is in events/kt_event_graph_builder.h) as <base>.dat, the value
// package and the connection table after it (the asset's data), and <base>.info, the table's
// offset (its info block).
#include "events/kt_event_graph_builder.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {
bool write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}
} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kt_event_graph_pack <description> <output base>\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "kt_event_graph_pack: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  KtEventGraphBuilder builder;
  std::string error;
  if (!builder.parse(text.str(), error)) {
    std::fprintf(stderr, "kt_event_graph_pack: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const KtEventGraphBuilder::Image image = builder.build();
  const std::string base = argv[2];
  if (!write(base + ".dat", image.data) || !write(base + ".info", image.info())) {
    std::fprintf(stderr, "kt_event_graph_pack: cannot write %s.dat and .info\n", base.c_str());
    return 1;
  }
  return 0;
}
