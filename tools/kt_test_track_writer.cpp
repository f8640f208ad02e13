// Writes the test track's track-space data file and spline file from one centre line (an oval
// that rises and falls): a main route, a pit lane across the start line, a shortcut cutting a
// bend, rendering, camera and AI-hint properties, a jump and a boost pad.
//   kt_test_track_writer trackspace.xml splines.xml
#include "base/core/memory/kt_memory_system.h"
#include "ui/utils/utils.h"
#include "ui/utils/utils_path.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {
constexpr float kPi = 3.14159265f;
constexpr int kCentreKnots = 24;
constexpr int kMainVolumes = 60;

KtVector4 centre(float a) { return {300.0f * std::cos(a), 4.0f * std::sin(2.0f * a), 180.0f * std::sin(a), 1.0f}; }

std::string vec(const KtVector4& v) {
  char text[96];
  std::snprintf(text, sizeof(text), "%.4f,%.4f,%.4f", v.x, v.y, v.z);
  return text;
}

struct Line {
  Utils::Path path{&KtMemorySystem::getDefault()};
  Line() {
    for (int i = 0; i <= kCentreKnots; ++i)
      (void)path.addKnot(centre(2.0f * kPi * static_cast<float>(i % kCentreKnots) / kCentreKnots), {0, 1, 0, 0});
    (void)path.buildSegments();
  }
  // The centre line's frame at parameter t (wrapped into 0..1), moved across by offset.
  KtMatrix4 at(float t, float offset = 0.0f) const {
    t -= std::floor(t);
    KtMatrix4 frame;
    (void)path.getTransformAt(t, frame);
    frame.col[3] = Utils::add(frame.col[3], Utils::scale(frame.col[0], offset));
    frame.col[3].w = 1.0f;
    return frame;
  }
};

std::string volume(int id, const KtMatrix4& f, float w, float tw, float hNeg, float hPos, const std::string& inner = "") {
  char head[512];
  std::snprintf(head, sizeof(head),
                "      <Volume id=\"%d\" wNeg=\"%.1f\" wPos=\"%.1f\" twNeg=\"%.1f\" twPos=\"%.1f\" hNeg=\"%.1f\" hPos=\"%.1f\" "
                "position=\"%s\" direction=\"%s\" up=\"%s\"",
                id, w, w, tw, tw, hNeg, hPos, vec(f.col[3]).c_str(), vec(f.col[2]).c_str(), vec(f.col[1]).c_str());
  return std::string(head) + (inner.empty() ? "/>\n" : ">\n" + inner + "      </Volume>\n");
}

std::string property(const std::string& type, const std::string& data = "") {
  return "        <Property type=\"" + type + "\">" + data + "</Property>\n";
}

std::string endPoint(const KtMatrix4& f, float w, float hNeg, float hPos) {
  char text[384];
  std::snprintf(text, sizeof(text),
                "<Property_EndPoint position=\"%s\" at=\"%s\" up=\"%s\" wPos=\"%.1f\" wNeg=\"%.1f\" hNeg=\"%.1f\" hPos=\"%.1f\"/>",
                vec(f.col[3]).c_str(), vec(f.col[2]).c_str(), vec(f.col[1]).c_str(), w, w, hNeg, hPos);
  return property("end_point", text);
}

// A branch of n volumes from parameter t0 to t1 (through the start line when t1 < t0), offset
// across by offset(s) for s in 0..1.
template <class Offset>
std::string branch(const Line& line, int n, float t0, float t1, float w, const Offset& offset, const std::string& first,
                   const std::string& crossing) {
  std::string text;
  const float span = t1 >= t0 ? t1 - t0 : t1 + 1.0f - t0;
  bool crossed = false;
  for (int i = 0; i < n; ++i) {
    const float s = static_cast<float>(i) / n;
    const float t = t0 + span * s;
    std::string inner = i == 0 ? first : "";
    if (!crossed && t >= 1.0f) {
      inner += crossing;
      crossed = true;
    }
    if (i == n - 1) inner += endPoint(line.at(t1, offset(1.0f)), w, 2.0f, 6.0f);
    text += volume(i, line.at(t, offset(s)), w, w - 1.0f, 2.0f, 6.0f, inner);
  }
  return text;
}

std::string knots(const Line& line, int n, float t0, float t1, float (*offset)(float)) {
  std::string text;
  const float span = t1 >= t0 ? t1 - t0 : t1 + 1.0f - t0;
  for (int i = 0; i <= n; ++i) {
    const float s = static_cast<float>(i) / n;
    text += "    <Knot position=\"" + vec(line.at(t0 + span * s, offset(s)).col[3]) + "\" up=\"0,1,0\"/>\n";
  }
  return text;
}

float pitOffset(float) { return 8.0f; }
// The shortcut leaves the centre line, cuts 40 inside the bend and comes back.
float shortcutOffset(float s) { return -40.0f * std::sin(kPi * s); }

bool write(const char* file, const std::string& text) {
  FILE* out = std::fopen(file, "wb");
  if (out == nullptr) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  return std::fclose(out) == 0 && ok;
}
} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kt_test_track_writer trackspace.xml splines.xml\n");
    return 2;
  }
  const Line line;
  std::string ts = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- The test track's track space: written by "
                   "kt_test_track_writer. -->\n<Trackspace>\n";
  ts += "  <VolumeList type=\"main\" name=\"main\" numVolumes=\"" + std::to_string(kMainVolumes) + "\">\n";
  for (int i = 0; i < kMainVolumes; ++i) {
    std::string inner;
    if (i % 10 == 5) inner += property("ai_hint", "<Property_AiHint template_name=\"maxSpeed\" value=\"0.8\"/>");
    if (i == 12) inner += property("racing_line_approach", "<Property_RacingLineApproach approach=\"hairpin_left\"/>");
    if (i >= 40 && i < 44) inner += property("under_cover");
    if (i == 30) inner += property("camera_up", "<Property_CameraUp upVector=\"0,1,0.1\"/>");
    ts += volume(i, line.at(static_cast<float>(i) / kMainVolumes), 14.0f, 12.0f, 3.0f, 12.0f, inner);
  }
  ts += "      <SplineProperties><SplineProperty type=\"main\"/></SplineProperties>\n  </VolumeList>\n";
  ts += "  <VolumeList type=\"pits\" name=\"pit_1\" numVolumes=\"8\">\n";
  ts += branch(line, 8, 0.93f, 0.07f, 3.0f, pitOffset,
               property("pit_warning", "<Property_PitWarning pit_warning_name=\"pit_entry\" priority=\"1\"/>"),
               property("alternative_start"));
  ts += "  </VolumeList>\n  <VolumeList type=\"shortcut\" name=\"shortcut_1\" numVolumes=\"8\">\n";
  ts += branch(line, 8, 0.30f, 0.45f, 5.0f, shortcutOffset, "", "");
  ts += "      <SplineProperties><SplineProperty type=\"boost\"/>" +
        property("ai_hint", "<Property_AiHint template_name=\"shortcutUsage\" value=\"0.5\"/>") +
        "      </SplineProperties>\n  </VolumeList>\n";
  ts += "  <ObjectList numObjects=\"2\">\n";
  ts += "    <Object name=\"jump_01\" type=\"Jump\" position=\"" + vec(line.at(0.375f, shortcutOffset(0.5f)).col[3]) +
        "\" at=\"" + vec(line.at(0.375f).col[2]) + "\" up=\"0,1,0\" dimensions=\"4,1,3\">"
        "<ObjectTemplate template_name=\"jump_small\" template_type=\"jumps\"/></Object>\n";
  ts += "    <Object name=\"boost_01\" type=\"Boost Pad\" position=\"" + vec(line.at(0.6f).col[3]) + "\" at=\"" +
        vec(line.at(0.6f).col[2]) + "\" up=\"0,1,0\" dimensions=\"2,0.2,2\"/>\n  </ObjectList>\n";
  ts += "  <GlobalProperties>\n";
  ts += property("rendering", "<Property_Rendering type=\"standard\" Sky_Name=\"test_sky\" Lighting_Name=\"test_light\" "
                              "Atmospherics_Name=\"test_fog\" PostProcess_Name=\"test_post\" Misc_Name=\"test_misc\"/>");
  ts += property("post_event_camera", "<Property_PostEventCamera camera_name=\"rig$finish\"/>");
  ts += property("camera_type", "<Property_CameraType Name=\"chase\" Type=\"undefined\"/>");
  ts += "  </GlobalProperties>\n</Trackspace>\n";

  std::string sp = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- The test track's splines: written by "
                   "kt_test_track_writer. -->\n<rootnode>\n";
  auto none = [](float) { return 0.0f; };
  sp += "  <TrackSpaceSpline name=\"main\" count=\"" + std::to_string(kCentreKnots) + "\" closed=\"true\">\n" +
        knots(line, kCentreKnots, 0.0f, 1.0f - 1.0f / kCentreKnots, none) + "  </TrackSpaceSpline>\n";
  sp += "  <TrackSpaceSpline name=\"pit_1\" count=\"9\">\n" + knots(line, 8, 0.93f, 0.07f, pitOffset) + "  </TrackSpaceSpline>\n";
  sp += "  <TrackSpaceSpline name=\"shortcut_1\" count=\"9\">\n" + knots(line, 8, 0.30f, 0.45f, shortcutOffset) +
        "  </TrackSpaceSpline>\n";
  sp += "  <AiSpline name=\"main\" count=\"" + std::to_string(kCentreKnots) + "\">\n" +
        knots(line, kCentreKnots, 0.0f, 1.0f - 1.0f / kCentreKnots, none) + "  </AiSpline>\n";
  sp += "  <PowerupSpline name=\"main\">\n" + knots(line, 12, 0.0f, 1.0f - 1.0f / 12, none) + "  </PowerupSpline>\n";
  sp += "  <PowerupSpline name=\"shortcut_1\">\n" + knots(line, 8, 0.30f, 0.45f, shortcutOffset) + "  </PowerupSpline>\n";
  sp += "</rootnode>\n";
  if (!write(argv[1], ts) || !write(argv[2], sp)) {
    std::fprintf(stderr, "kt_test_track_writer: cannot write the files\n");
    return 1;
  }
  return 0;
}
