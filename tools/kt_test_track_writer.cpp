// Writes the test track's track-space data file and spline file from one centre line (an oval
// that rises and falls): a main route, a pit lane across the start line, a shortcut cutting a
// bend, rendering, camera and AI-hint properties, a jump and a boost pad; and the rendering
// parameter sets its properties name, as game values (kt_gamevalue_pack's source text).
// The first half of the main route is the "coast", the second the "forest", each with its
// standard and wet-weather sets; the whole track flashes with the "flash" lightning set.
//   kt_test_track_writer trackspace.xml splines.xml values.txt
#include "base/core/memory/kt_memory_system.h"
#include "ui/utils/spline_path.h"
#include "ui/utils/utils.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {
// Samples one closed oval at many parameters and turns the results into three texts: the
// track-space XML, the spline XML and the rendering values. main builds a single Line, and the
// positions and directions taken from the track come from Line::at, so volumes, knots and objects
// agree with one another. The text helpers return strings that main joins in memory, and no file
// is opened until all the XML is complete. renderingValues does not use the line; it meets the XML
// only through set names, which must be spelled the same on both sides.
constexpr float kPi = 3.14159265f;
constexpr int kCentreKnots = 24;
constexpr int kMainVolumes = 60;

// An ellipse with half axes 300 along x and 180 along z. The height uses twice the angle, so one
// lap has two crests and two dips of 4. At a = 0 the point is (300, 0, 0), which is the start
// line.
KtVector4 centre(float a) { return {300.0f * std::cos(a), 4.0f * std::sin(2.0f * a), 180.0f * std::sin(a), 1.0f}; }

// Joins x, y and z with commas and no spaces, to four decimals, and drops w.
std::string vec(const KtVector4& v) {
  char text[96];
  std::snprintf(text, sizeof(text), "%.4f,%.4f,%.4f", v.x, v.y, v.z);
  return text;
}

struct Line {
  SplinePath path{&KtMemorySystem::getDefault()};
  Line() {
    // The loop adds 25 points, and the modulo sends the last one back to angle 0. The end
    // therefore equals the start exactly, which the sine of a rounded full turn would not
    // guarantee. The segments are built only once every point is in.
    for (int i = 0; i <= kCentreKnots; ++i)
      (void)path.addPoint(centre(2.0f * kPi * static_cast<float>(i % kCentreKnots) / kCentreKnots), {0, 1, 0, 0});
    (void)path.buildSegments();
  }
  // The centre line's frame at parameter t (wrapped into 0..1), moved across by offset.
  KtMatrix4 at(float t, float offset = 0.0f) const {
    // Callers may pass values past the end of the lap: 1.07 becomes 0.07, and 1.0 becomes 0.
    t -= std::floor(t);
    KtMatrix4 frame;
    (void)path.transformAt(t, frame);
    // Column 0 is the across axis, 1 is up, 2 is the direction of travel and 3 the position. A
    // negative offset moves to the other side of the centre line.
    frame.col[3] = Utils::add(frame.col[3], Utils::scale(frame.col[0], offset));
    // Puts w back to 1, whatever the vector sum left there, so that the column stays a point.
    frame.col[3].w = 1.0f;
    return frame;
  }
};

// Takes its position, direction and up from columns 3, 2 and 1 of the frame. Each of w and tw
// serves both sides, so a volume is symmetric about its frame. inner must be whole lines of XML,
// since it goes between the tags unescaped.
std::string volume(int id, const KtMatrix4& f, float w, float tw, float hNeg, float hPos, const std::string& inner = "") {
  char head[512];
  std::snprintf(head, sizeof(head),
                "      <Volume id=\"%d\" wNeg=\"%.1f\" wPos=\"%.1f\" twNeg=\"%.1f\" twPos=\"%.1f\" hNeg=\"%.1f\" hPos=\"%.1f\" "
                "position=\"%s\" direction=\"%s\" up=\"%s\"",
                id, w, w, tw, tw, hNeg, hPos, vec(f.col[3]).c_str(), vec(f.col[2]).c_str(), vec(f.col[1]).c_str());
  // Without inner text the element closes itself; otherwise it gets a closing tag on its own line.
  return std::string(head) + (inner.empty() ? "/>\n" : ">\n" + inner + "      </Volume>\n");
}

// data is inserted as it is, so callers must pass well-formed XML.
std::string property(const std::string& type, const std::string& data = "") {
  return "        <Property type=\"" + type + "\">" + data + "</Property>\n";
}

// Wraps the end frame in a property, so that a branch can state where it finishes without adding
// another volume.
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
  // A branch that passes the start line gets a full lap added: from 0.93 to 0.07 the span is 0.14,
  // not -0.86.
  const float span = t1 >= t0 ? t1 - t0 : t1 + 1.0f - t0;
  bool crossed = false;
  for (int i = 0; i < n; ++i) {
    // s stops one step short of 1, so no volume stands at t1 itself. With n = 8 the last one is at
    // s = 0.875, and the end point covers the rest.
    const float s = static_cast<float>(i) / n;
    const float t = t0 + span * s;
    std::string inner = i == 0 ? first : "";
    // t is not wrapped here, so reaching 1 means the start line has been passed. The flag keeps
    // the crossing text to one volume. In the pit lane volume 3 is at 0.9825, still before the
    // line, and volume 5 at 1.0175, beyond it.
    if (!crossed && t >= 1.0f) {
      inner += crossing;
      crossed = true;
    }
    // The last volume also carries the end point, placed at t1 with the offset for s = 1. A branch
    // of one volume would hold both first and the end point.
    if (i == n - 1) inner += endPoint(line.at(t1, offset(1.0f)), w, 2.0f, 6.0f);
    text += volume(i, line.at(t, offset(s)), w, w - 1.0f, 2.0f, 6.0f, inner);
  }
  return text;
}

// Unlike branch, this includes both ends: n steps give n + 1 knots, so 8 steps give the 9 that the
// pit and shortcut splines state as their count. The up vector is fixed and does not follow the
// frame.
std::string knots(const Line& line, int n, float t0, float t1, float (*offset)(float)) {
  std::string text;
  const float span = t1 >= t0 ? t1 - t0 : t1 + 1.0f - t0;
  for (int i = 0; i <= n; ++i) {
    const float s = static_cast<float>(i) / n;
    text += "    <Knot position=\"" + vec(line.at(t0 + span * s, offset(s)).col[3]) + "\" up=\"0,1,0\"/>\n";
  }
  return text;
}

// The pit lane runs beside the centre line at a constant distance, so it ignores the parameter.
float pitOffset(float) { return 8.0f; }
// The shortcut leaves the centre line, cuts 40 inside the bend and comes back.
float shortcutOffset(float s) { return -40.0f * std::sin(kPi * s); }

// Uses one name for all five groups. This works because renderingValues writes every look into
// every group.
std::string renderingProperty(const char* type, const std::string& set) {
  return property("rendering", std::string("<Property_Rendering type=\"") + type + "\" Sky_Name=\"" + set +
                                   "\" Lighting_Name=\"" + set + "\" Atmospherics_Name=\"" + set +
                                   "\" PostProcess_Name=\"" + set + "\" Misc_Name=\"" + set + "\"/>");
}

// One look: the fields the tests and the sample tell apart.
struct Look {
  // Written as the instance's _metadata_ string. It must match the set names main passes to
  // renderingProperty.
  const char* name;
  uint8_t fog[3];    // the simple fog colour
  uint8_t light[3];  // the light colour
  float fogStart, fogEnd;
  float sunElevation;
  float bloomThreshold;
};
// The position in this table becomes the instance number in each group, so reordering the rows
// renumbers the instances.
const Look kLooks[] = {{"coast", {150, 190, 230}, {255, 240, 200}, 60.0f, 900.0f, 40.0f, 1.0f},
                       {"coast_wet", {90, 100, 120}, {140, 150, 170}, 30.0f, 400.0f, 20.0f, 1.2f},
                       {"forest", {60, 120, 60}, {230, 255, 200}, 40.0f, 600.0f, 55.0f, 0.9f},
                       {"forest_wet", {40, 70, 50}, {120, 140, 120}, 20.0f, 300.0f, 25.0f, 1.1f},
                       {"flash", {255, 255, 255}, {255, 255, 255}, 500.0f, 5000.0f, 60.0f, 0.5f}};
// The order is tied to kGlobal and to the switch cases in renderingValues, which share the index
// g. Change all three together.
const char* const kGroups[] = {"pRenderingLighting", "pRenderingAtmospherics", "pRenderingSky", "pRenderingPostProcess",
                               "pRenderingMisc"};

// Packs alpha 255, red, green and blue from the top byte down, then prints the word as a signed
// number. The alpha sets the sign bit, so the result is negative: white prints as -1.
std::string colourText(const uint8_t c[3]) {
  const uint32_t word = 0xFF000000u | static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 | c[2];
  return std::to_string(static_cast<int32_t>(word));
}

// Quotes the name but not the text. main has a local of the same name that hides this function
// there.
std::string line(const std::string& name, const char* kind, const std::string& text) {
  return "\"" + name + "\" " + kind + " " + text + "\n";
}

std::string number(float v) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.3f", v);
  return text;
}

// Each look is an instance of every set group; the global standard property's sets are the
// "test_*" instances, one group each.
std::string renderingValues() {
  std::string text =
      "# The test track's rendering parameter sets: written by kt_test_track_writer.\n"
      "\"track_space.Lightning Flash\" curve 0,0,1,0,0\n";
  // The same five names appear in the standard property under GlobalProperties in main, each for
  // its own group.
  const char* const kGlobal[] = {"test_light", "test_fog", "test_sky", "test_post", "test_misc"};
  const uint32_t count = sizeof(kLooks) / sizeof(kLooks[0]);
  for (uint32_t g = 0; g < 5; ++g) {
    const std::string path = std::string("track_space.") + kGroups[g];
    // One bit for each instance, the global one included: five looks and one more give (1 << 6) -
    // 1 = 63.
    text += line(path + "._" + kGroups[g] + "_instancebitmask0_", "unsigned", std::to_string((1u << (count + 1)) - 1));
    for (uint32_t i = 0; i <= count; ++i) {
      // The extra instance after the looks is the global one. It borrows the values of the first
      // look, coast, and differs only in its name.
      const Look& look = kLooks[i < count ? i : 0];
      const std::string prefix = path + "." + kGroups[g] + "_" + std::to_string(i) + ".";
      text += line(prefix + "_metadata_", "string", i < count ? look.name : kGlobal[g]);
      // Each group writes only the fields that belong to it, so a look's values are spread over
      // the five groups.
      switch (g) {
        case 0:
          text += line(prefix + "lightColour", "colour", colourText(look.light));
          text += line(prefix + "lightScale", "float", "1.000");
          text += line(prefix + "lightShadowColour", "colour", colourText(look.fog));
          text += line(prefix + "lightShadowScale", "float", "0.400");
          text += line(prefix + "lightMidColour", "colour", colourText(look.light));
          text += line(prefix + "lightMidScale", "float", "0.600");
          break;
        case 1:
          text += line(prefix + "Fog Colour Simple", "colour", colourText(look.fog));
          text += line(prefix + "Fog Start Simple", "float", number(look.fogStart));
          text += line(prefix + "Fog End Simple", "float", number(look.fogEnd));
          break;
        case 2: text += line(prefix + "Sun Elevation Angle", "float", number(look.sunElevation)); break;
        case 3: text += line(prefix + "Bloom Threshold", "float", number(look.bloomThreshold)); break;
        default: text += line(prefix + "Water Backgr Colour", "colour", colourText(look.fog)); break;
      }
    }
  }
  return text;
}

// Binary mode keeps the line ends as they are on every platform.
bool write(const char* file, const std::string& text) {
  FILE* out = std::fopen(file, "wb");
  if (out == nullptr) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  // fclose stands first so that the file is closed even after a short write. Its own result counts
  // too, because buffered data may fail to reach the disk only at that point.
  return std::fclose(out) == 0 && ok;
}
} // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: kt_test_track_writer trackspace.xml splines.xml values.txt\n");
    return 2;
  }
  const Line line;
  std::string ts = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- The test track's track space: written by "
                   "kt_test_track_writer. -->\n<Trackspace>\n";
  ts += "  <VolumeList type=\"main\" name=\"main\" numVolumes=\"" + std::to_string(kMainVolumes) + "\">\n";
  for (int i = 0; i < kMainVolumes; ++i) {
    std::string inner;
    // Picks volumes 5, 15, 25 and so on up to 55, six in all.
    if (i % 10 == 5) inner += property("ai_hint", "<Property_AiHint template_name=\"maxSpeed\" value=\"0.8\"/>");
    if (i == 12) inner += property("racing_line_approach", "<Property_RacingLineApproach approach=\"hairpin_left\"/>");
    if (i >= 40 && i < 44) inner += property("under_cover");
    if (i == 30) inner += property("camera_up", "<Property_CameraUp upVector=\"0,1,0.1\"/>");
    // Volumes 0 to 29 are coast and 30 to 59 forest, so the looks change at half a lap and again
    // at the start line.
    const bool coast = i < kMainVolumes / 2;
    inner += renderingProperty("standard", coast ? "coast" : "forest");
    inner += renderingProperty("wet_weather", coast ? "coast_wet" : "forest_wet");
    // The last volume is at 59/60 of the lap, so the start is not repeated.
    ts += volume(i, line.at(static_cast<float>(i) / kMainVolumes), 14.0f, 12.0f, 3.0f, 12.0f, inner);
  }
  ts += "      <SplineProperties><SplineProperty type=\"main\"/></SplineProperties>\n  </VolumeList>\n";
  ts += "  <VolumeList type=\"pits\" name=\"pit_1\" numVolumes=\"8\">\n";
  // The count of 8 must agree with numVolumes above. The warning goes on the first volume and the
  // alternative start on the first one at or past the start line.
  ts += branch(line, 8, 0.93f, 0.07f, 3.0f, pitOffset,
               property("pit_warning", "<Property_PitWarning pit_warning_name=\"pit_entry\" priority=\"1\"/>"),
               property("alternative_start"));
  ts += "  </VolumeList>\n  <VolumeList type=\"shortcut\" name=\"shortcut_1\" numVolumes=\"8\">\n";
  // This range does not pass the start line, so the crossing text would never be used and stays
  // empty.
  ts += branch(line, 8, 0.30f, 0.45f, 5.0f, shortcutOffset, "", "");
  ts += "      <SplineProperties><SplineProperty type=\"boost\"/>" +
        property("ai_hint", "<Property_AiHint template_name=\"shortcutUsage\" value=\"0.5\"/>") +
        "      </SplineProperties>\n  </VolumeList>\n";
  ts += "  <ObjectList numObjects=\"2\">\n";
  // 0.375 is halfway between 0.30 and 0.45, so the offset is taken at s = 0.5, where it reaches
  // its full -40. The jump thus stands in the middle of the shortcut.
  ts += "    <Object name=\"jump_01\" type=\"Jump\" position=\"" + vec(line.at(0.375f, shortcutOffset(0.5f)).col[3]) +
        "\" at=\"" + vec(line.at(0.375f).col[2]) + "\" up=\"0,1,0\" dimensions=\"4,1,3\">"
        "<ObjectTemplate template_name=\"jump_small\" template_type=\"jumps\"/></Object>\n";
  ts += "    <Object name=\"boost_01\" type=\"Boost Pad\" position=\"" + vec(line.at(0.6f).col[3]) + "\" at=\"" +
        vec(line.at(0.6f).col[2]) + "\" up=\"0,1,0\" dimensions=\"2,0.2,2\"/>\n  </ObjectList>\n";
  ts += "  <GlobalProperties>\n";
  ts += property("rendering", "<Property_Rendering type=\"standard\" Sky_Name=\"test_sky\" Lighting_Name=\"test_light\" "
                              "Atmospherics_Name=\"test_fog\" PostProcess_Name=\"test_post\" Misc_Name=\"test_misc\"/>");
  ts += renderingProperty("lightning", "flash");
  ts += property("post_event_camera", "<Property_PostEventCamera camera_name=\"rig$finish\"/>");
  ts += property("camera_type", "<Property_CameraType Name=\"chase\" Type=\"undefined\"/>");
  ts += "  </GlobalProperties>\n</Trackspace>\n";

  std::string sp = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- The test track's splines: written by "
                   "kt_test_track_writer. -->\n<rootnode>\n";
  // It captures nothing, so it converts to the plain function pointer that knots takes.
  auto none = [](float) { return 0.0f; };
  sp += "  <TrackSpaceSpline name=\"main\" count=\"" + std::to_string(kCentreKnots) + "\" closed=\"true\">\n" +
        knots(line, kCentreKnots, 0.0f, 1.0f - 1.0f / kCentreKnots, none) + "  </TrackSpaceSpline>\n";
  // The same range and offset as the pit volumes, so the spline runs through them.
  sp += "  <TrackSpaceSpline name=\"pit_1\" count=\"9\">\n" + knots(line, 8, 0.93f, 0.07f, pitOffset) + "  </TrackSpaceSpline>\n";
  sp += "  <TrackSpaceSpline name=\"shortcut_1\" count=\"9\">\n" + knots(line, 8, 0.30f, 0.45f, shortcutOffset) +
        "  </TrackSpaceSpline>\n";
  sp += "  <AiSpline name=\"main\" count=\"" + std::to_string(kCentreKnots) + "\">\n" +
        knots(line, kCentreKnots, 0.0f, 1.0f - 1.0f / kCentreKnots, none) + "  </AiSpline>\n";
  sp += "  <PowerupSpline name=\"main\">\n" + knots(line, 12, 0.0f, 1.0f - 1.0f / 12, none) + "  </PowerupSpline>\n";
  sp += "  <PowerupSpline name=\"shortcut_1\">\n" + knots(line, 8, 0.30f, 0.45f, shortcutOffset) + "  </PowerupSpline>\n";
  sp += "</rootnode>\n";
  // The files are written in this order and the first failure stops the rest. Files already
  // written stay on disk.
  if (!write(argv[1], ts) || !write(argv[2], sp) || !write(argv[3], renderingValues())) {
    std::fprintf(stderr, "kt_test_track_writer: cannot write the files\n");
    return 1;
  }
  return 0;
}
