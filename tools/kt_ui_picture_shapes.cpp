// The sample UI's drawn pictures: each shape painted into a small texture (sampled 4 x 4 a texel,
// so edges are smooth), then a picture material over it, its square and its model.
#include "kt_ui_picture_shapes.h"

#include "kt_blob_bytes.h"
#include "kt_texture_builder.h"
#include "kt_ui_hud_screens.h"

#include "gfx/kt_gfx_types.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <vector>

namespace {
// The ids the bundle manifest gives a shape's texture, material, mesh group and model, in the
// order of kShapes (see shapeId).
constexpr uint64_t kShapeTextures = 0x4B5800, kShapeMaterials = 0x4B5810, kShapeGroups = 0x4B5820, kShapeModels = 0x4B5830;

// A point of a canvas: x across in heights (0 to width / height), y down (0 to 1).
using Inside = std::function<bool(float x, float y)>;

class Canvas {
public:
  Canvas(uint32_t width, uint32_t height) : m_width(width), m_height(height), m_rgba(4u * width * height, 0.0f) {}

  // Lays colour (0xAARRGGBB) over what is painted, where inside holds.
  void fill(const Inside& inside, uint32_t argb) {
    const float colour[4] = {float(argb >> 16 & 0xFF) / 255, float(argb >> 8 & 0xFF) / 255, float(argb & 0xFF) / 255,
                             float(argb >> 24) / 255};
    for (uint32_t ty = 0; ty < m_height; ++ty)
      for (uint32_t tx = 0; tx < m_width; ++tx) {
        uint32_t hits = 0;
        for (uint32_t s = 0; s < 16; ++s)
          hits += inside((float(tx) + (float(s % 4) + 0.5f) / 4) / float(m_height), (float(ty) + (float(s / 4) + 0.5f) / 4) / float(m_height));
        if (hits == 0) continue;
        float* texel = &m_rgba[4u * (ty * m_width + tx)];
        const float a = colour[3] * float(hits) / 16, kept = texel[3] * (1 - a), out = a + kept;
        for (int c = 0; c < 3; ++c) texel[c] = (colour[c] * a + texel[c] * kept) / out;
        texel[3] = out;
      }
  }

  KtTextureSource texture() const {
    std::vector<uint32_t> texels(size_t(m_width) * m_height);
    for (size_t i = 0; i < texels.size(); ++i) {
      uint32_t argb = 0;
      for (int c : {3, 0, 1, 2}) argb = argb << 8 | uint32_t(std::lround(m_rgba[4 * i + size_t(c)] * 255));
      texels[i] = argb;  // stored as B, G, R, A bytes
    }
    return KtTextureSource::plain2D(kGfxFormatBGRA8, m_width, m_height, texels);
  }

private:
  uint32_t m_width, m_height;
  std::vector<float> m_rgba;  // not premultiplied
};

Inside disc(float cx, float cy, float r) {
  return [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}
Inside ellipse(float cx, float cy, float rx, float ry) {
  return [=](float x, float y) { return (x - cx) * (x - cx) / (rx * rx) + (y - cy) * (y - cy) / (ry * ry) <= 1; };
}
Inside box(float x0, float y0, float x1, float y1) {
  return [=](float x, float y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
}
Inside roundBox(float x0, float y0, float x1, float y1, float r) {
  return [=](float x, float y) {
    const float dx = std::fmax(std::fmax(x0 + r - x, x - (x1 - r)), 0.0f), dy = std::fmax(std::fmax(y0 + r - y, y - (y1 - r)), 0.0f);
    return x >= x0 && x <= x1 && y >= y0 && y <= y1 && dx * dx + dy * dy <= r * r;
  };
}
// Even-odd rule over the corners (x0, y0, x1, y1, ...).
Inside polygon(std::vector<float> corners) {
  return [corners](float x, float y) {
    bool in = false;
    for (size_t i = 0, j = corners.size() - 2; i < corners.size(); j = i, i += 2) {
      const float xi = corners[i], yi = corners[i + 1], xj = corners[j], yj = corners[j + 1];
      if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
  };
}
Inside both(Inside a, Inside b) {
  return [=](float x, float y) { return a(x, y) && b(x, y); };
}
Inside without(Inside a, Inside b) {
  return [=](float x, float y) { return a(x, y) && !b(x, y); };
}

// A five-pointed star, point up.
Inside star(float cx, float cy, float outer, float inner) {
  std::vector<float> corners;
  for (int i = 0; i < 10; ++i) {
    const float angle = float(M_PI) * (float(i) / 5 - 0.5f), r = i % 2 == 0 ? outer : inner;
    corners.push_back(cx + r * std::cos(angle));
    corners.push_back(cy + r * std::sin(angle));
  }
  return polygon(corners);
}

// The globe: sea, two land masses and a faint grid of latitude and longitude, a dark rim.
void paintGlobe(Canvas& c) {
  const Inside sea = disc(0.5f, 0.5f, 0.47f);
  c.fill(disc(0.5f, 0.5f, 0.49f), 0xFF1B3F8Au);
  c.fill(sea, 0xFF1E64C8u);
  for (const Inside& land : {ellipse(0.36f, 0.36f, 0.16f, 0.12f), ellipse(0.3f, 0.5f, 0.07f, 0.12f), ellipse(0.66f, 0.62f, 0.13f, 0.17f),
                             ellipse(0.72f, 0.3f, 0.1f, 0.06f)})
    c.fill(both(sea, land), 0xFF3FB04Au);
  const Inside grid = [](float x, float y) {
    const float dx = x - 0.5f, dy = y - 0.5f, t = 0.012f;
    if (std::fabs(dy) < t || std::fabs(dx) < t || std::fabs(dy - 0.24f) < t || std::fabs(dy + 0.24f) < t) return true;
    const float e = dx * dx / (0.25f * 0.25f) + dy * dy / (0.47f * 0.47f);
    return std::fabs(std::sqrt(e) - 1) < 0.05f;
  };
  c.fill(both(sea, grid), 0x50FFFFFFu);
}

// The game's logo: a pink plate with a darker rim between two chequered flags on their poles (the
// plate left plain for the name the main menu writes over it, so a reader makes it out).
void paintLogo(Canvas& c) {
  c.fill(roundBox(0.5f, 0.04f, 3.17f, 0.96f, 0.3f), 0xFFC0508Au);
  c.fill(roundBox(0.56f, 0.1f, 3.11f, 0.9f, 0.25f), 0xFFF28CBFu);
  for (const bool right : {false, true}) {
    const auto at = [right](float x) { return right ? 3.67f - x : x; };
    c.fill(box(std::fmin(at(0.06f), at(0.1f)), 0.08f, std::fmax(at(0.06f), at(0.1f)), 0.96f), 0xFF5A4030u);
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 4; ++col) {
        const float x0 = at(0.1f + 0.08f * float(col)), x1 = at(0.1f + 0.08f * float(col + 1));
        c.fill(box(std::fmin(x0, x1), 0.1f + 0.1f * float(row), std::fmax(x0, x1), 0.2f + 0.1f * float(row)),
               (row + col) % 2 == 0 ? 0xFF202020u : 0xFFFFFFFFu);
      }
  }
}

void paintStar(Canvas& c) {
  c.fill(star(0.5f, 0.54f, 0.48f, 0.2f), 0xFFB07810u);
  c.fill(star(0.5f, 0.54f, 0.4f, 0.16f), 0xFFFFCC22u);
}

void paintGem(Canvas& c) {
  const std::vector<float> outline = {0.3f, 0.2f, 0.7f, 0.2f, 0.9f, 0.4f, 0.5f, 0.88f, 0.1f, 0.4f};
  c.fill(polygon(outline), 0xFF18A8C8u);
  c.fill(polygon({0.3f, 0.2f, 0.7f, 0.2f, 0.9f, 0.4f, 0.1f, 0.4f}), 0xFF7EE6F4u);
  c.fill(polygon({0.5f, 0.4f, 0.9f, 0.4f, 0.5f, 0.88f}), 0xFF0E7C9Cu);
}

// The VIP crown: gold when the player is a VIP, grey when not.
void paintCrown(Canvas& c, uint32_t argb) {
  c.fill(polygon({0.12f, 0.72f, 0.12f, 0.3f, 0.32f, 0.5f, 0.5f, 0.24f, 0.68f, 0.5f, 0.88f, 0.3f, 0.88f, 0.72f}), argb);
  c.fill(box(0.12f, 0.74f, 0.88f, 0.84f), argb);
  for (const float x : {0.12f, 0.5f, 0.88f}) c.fill(disc(x, x == 0.5f ? 0.2f : 0.28f, 0.07f), argb);
  c.fill(disc(0.5f, 0.6f, 0.07f), 0xFFD83A3Au);
}

void paintCrownOn(Canvas& c) { paintCrown(c, 0xFFF0B820u); }
void paintCrownOff(Canvas& c) { paintCrown(c, 0xFF9A9A9Au); }

// A driver's head in a red helmet, frowning: the boss the pin and the pop-up name.
void paintPortrait(Canvas& c) {
  c.fill(disc(0.5f, 0.5f, 0.48f), 0xFF3A2A5Au);
  c.fill(disc(0.5f, 0.58f, 0.28f), 0xFFF1C27Du);
  c.fill(both(disc(0.5f, 0.5f, 0.34f), box(0, 0, 1, 0.44f)), 0xFFD83A3Au);
  for (const float x : {0.4f, 0.6f}) c.fill(disc(x, 0.58f, 0.045f), 0xFF101010u);
  c.fill(polygon({0.32f, 0.48f, 0.46f, 0.52f, 0.46f, 0.55f, 0.32f, 0.51f}), 0xFF101010u);
  c.fill(polygon({0.68f, 0.48f, 0.54f, 0.52f, 0.54f, 0.55f, 0.68f, 0.51f}), 0xFF101010u);
  c.fill(box(0.4f, 0.72f, 0.6f, 0.75f), 0xFF702020u);
}

// A racing helmet seen from the side: a white shell with a blue stripe and a dark visor.
void paintHelmet(Canvas& c) {
  const Inside shell = without(disc(0.46f, 0.52f, 0.4f), box(0, 0.8f, 1, 1));
  c.fill(shell, 0xFFE8E8E8u);
  c.fill(both(shell, box(0.28f, 0, 0.4f, 1)), 0xFF3060E0u);
  c.fill(roundBox(0.5f, 0.44f, 0.92f, 0.66f, 0.06f), 0xFF203040u);
  c.fill(box(0.1f, 0.8f, 0.8f, 0.86f), 0xFF505050u);
}

// A driver standing in a racing suit, on a canvas three quarters as wide as it is high: the
// helmet (or the head, for a helmet colour of 0) with its visor, the suit with its arms and a
// belt in the trim colour.
Inside suitBody() { return roundBox(0.2f, 0.42f, 0.55f, 0.97f, 0.07f); }

void paintDriver(Canvas& c, uint32_t suit, uint32_t trim, uint32_t helmet) {
  // a dark outline first, so a white suit stands out on a white panel
  for (const float x : {0.09f, 0.55f}) c.fill(roundBox(x - 0.025f, 0.425f, x + 0.135f, 0.825f, 0.06f), 0xFF303030u);
  c.fill(roundBox(0.175f, 0.395f, 0.575f, 0.995f, 0.08f), 0xFF303030u);
  c.fill(disc(0.375f, 0.25f, 0.215f), 0xFF303030u);
  const Inside body = suitBody();
  for (const float x : {0.09f, 0.55f}) c.fill(roundBox(x, 0.45f, x + 0.11f, 0.8f, 0.05f), suit);
  c.fill(body, suit);
  c.fill(both(body, box(0.2f, 0.66f, 0.55f, 0.71f)), trim);  // the belt
  c.fill(both(body, box(0.35f, 0.67f, 0.4f, 0.97f)), trim);   // the legs' seam
  if (helmet != 0) {
    c.fill(disc(0.375f, 0.25f, 0.19f), helmet);
    c.fill(roundBox(0.25f, 0.2f, 0.55f, 0.31f, 0.04f), 0xFF203040u);
  }
}

// The championships' two legends: a driver in a cow's black-spotted white, and a green alien
// with big black eyes and two feelers.
void paintCowDriver(Canvas& c) {
  paintDriver(c, 0xFFF4F4F4u, 0xFFF090B0u, 0xFFF4F4F4u);
  const Inside body = suitBody();
  for (const Inside& spot : {ellipse(0.28f, 0.52f, 0.06f, 0.05f), ellipse(0.47f, 0.82f, 0.07f, 0.06f), ellipse(0.3f, 0.88f, 0.04f, 0.04f)})
    c.fill(both(body, spot), 0xFF181818u);
  c.fill(both(disc(0.375f, 0.25f, 0.19f), ellipse(0.27f, 0.12f, 0.07f, 0.05f)), 0xFF181818u);
}

void paintAlienDriver(Canvas& c) {
  paintDriver(c, 0xFF6A3FA0u, 0xFF60D040u, 0);
  for (const float side : {-1.0f, 1.0f}) {
    const float root = 0.375f + 0.08f * side, tip = 0.375f + 0.17f * side;
    c.fill(polygon({root - 0.015f, 0.14f, root + 0.015f, 0.14f, tip, 0.04f}), 0xFF60D040u);
    c.fill(disc(tip, 0.04f, 0.035f), 0xFF60D040u);
  }
  c.fill(ellipse(0.375f, 0.26f, 0.17f, 0.19f), 0xFF60D040u);
  for (const float x : {0.3f, 0.45f}) c.fill(ellipse(x, 0.26f, 0.055f, 0.075f), 0xFF101010u);
}

// The welcome pack's outfit: a driver in purple with gold trim, a gold star on the chest.
void paintOfferDriver(Canvas& c) {
  paintDriver(c, 0xFF7A3CC8u, 0xFFFFCC22u, 0xFFFFCC22u);
  c.fill(star(0.375f, 0.54f, 0.08f, 0.035f), 0xFFFFCC22u);
}

// Practise: a chequered flag on its pole.
void paintFlag(Canvas& c) {
  c.fill(box(0.16f, 0.1f, 0.22f, 0.94f), 0xFF5A4030u);
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 4; ++col)
      c.fill(box(0.22f + 0.16f * float(col), 0.12f + 0.13f * float(row), 0.38f + 0.16f * float(col), 0.25f + 0.13f * float(row)),
             (row + col) % 2 == 0 ? 0xFF202020u : 0xFFFFFFFFu);
}

// Changing driver: two arrows turning round each other.
void paintSwap(Canvas& c) {
  c.fill(box(0.14f, 0.3f, 0.66f, 0.42f), 0xFF3060E0u);
  c.fill(polygon({0.64f, 0.16f, 0.9f, 0.36f, 0.64f, 0.56f}), 0xFF3060E0u);
  c.fill(box(0.34f, 0.58f, 0.86f, 0.7f), 0xFFE05030u);
  c.fill(polygon({0.36f, 0.44f, 0.1f, 0.64f, 0.36f, 0.84f}), 0xFFE05030u);
}

// The player's marker on the grid: a yellow arrow pointing right, at the player's row.
void paintArrow(Canvas& c) {
  c.fill(polygon({0.06f, 0.36f, 0.5f, 0.36f, 0.5f, 0.14f, 0.94f, 0.5f, 0.5f, 0.86f, 0.5f, 0.64f, 0.06f, 0.64f}), 0xFF906000u);
  c.fill(polygon({0.12f, 0.42f, 0.56f, 0.42f, 0.56f, 0.27f, 0.84f, 0.5f, 0.56f, 0.73f, 0.56f, 0.58f, 0.12f, 0.58f}), 0xFFFFD020u);
}

// The HUD's touch buttons, each in the colour its flat square had (the frame tests find them by
// it) with what it does drawn on it: the pause sign, the boost's flame, the power-up button's
// lightning bolt, the steering stick's ring with its four arrows and its knob, the star count's
// star. Their yellows are paler than the karts' wheel marks (which the frame tests count), and no
// race colour is near them.
Inside hudButton() { return roundBox(0.04f, 0.04f, 0.96f, 0.96f, 0.2f); }

void paintHudPause(Canvas& c) {
  c.fill(hudButton(), 0xFFFF3D78u);
  for (const float x : {0.29f, 0.57f}) c.fill(roundBox(x, 0.26f, x + 0.14f, 0.74f, 0.04f), 0xFFFFFFFFu);
}

void paintHudBoost(Canvas& c) {
  c.fill(hudButton(), 0xFF3DA1FFu);
  const auto flame = [](float grow) {
    const Inside body = disc(0.5f, 0.64f, 0.2f * grow), tip = polygon({0.5f - 0.19f * grow, 0.6f, 0.5f, 0.64f - 0.52f * grow, 0.5f + 0.19f * grow, 0.6f});
    return Inside([=](float x, float y) { return body(x, y) || tip(x, y); });
  };
  c.fill(flame(1.0f), 0xFFFF7A1Au);
  c.fill(flame(0.55f), 0xFFFFF078u);
}

void paintHudPowerup(Canvas& c) {
  c.fill(hudButton(), 0xFF00C7ABu);
  c.fill(polygon({0.6f, 0.1f, 0.28f, 0.56f, 0.47f, 0.56f, 0.4f, 0.9f, 0.72f, 0.44f, 0.53f, 0.44f}), 0xFF404040u);
  c.fill(polygon({0.58f, 0.16f, 0.33f, 0.52f, 0.51f, 0.52f, 0.45f, 0.82f, 0.67f, 0.48f, 0.49f, 0.48f}), 0xFFFFF078u);
}

void paintHudStick(Canvas& c) {
  c.fill(without(disc(0.5f, 0.5f, 0.48f), disc(0.5f, 0.5f, 0.34f)), 0xFF8C40FFu);
  c.fill(disc(0.5f, 0.5f, 0.34f), 0x408C40FFu);
  for (int k = 0; k < 4; ++k) {
    // an arrow a side, pointing out of the ring
    const float dx = k == 0 ? 1.0f : k == 1 ? -1.0f : 0.0f, dy = k == 2 ? 1.0f : k == 3 ? -1.0f : 0.0f;
    const float tx = 0.5f + 0.46f * dx, ty = 0.5f + 0.46f * dy, bx = 0.5f + 0.36f * dx, by = 0.5f + 0.36f * dy;
    c.fill(polygon({tx, ty, bx + 0.07f * dy, by + 0.07f * dx, bx - 0.07f * dy, by - 0.07f * dx}), 0xFFFFFFFFu);
  }
}

void paintHudStar(Canvas& c) {
  c.fill(star(0.5f, 0.54f, 0.48f, 0.2f), 0xFF8A5A10u);
  c.fill(star(0.5f, 0.54f, 0.4f, 0.16f), 0xFFFFD764u);
}

void paintHudKnob(Canvas& c) {
  c.fill(disc(0.5f, 0.5f, 0.47f), 0xFF007A69u);
  c.fill(disc(0.5f, 0.5f, 0.42f), 0xFF00C7ABu);
  c.fill(disc(0.4f, 0.38f, 0.13f), 0x90FFFFFFu);
}

// The power-up button's pictures, one a kind and the horn's, each over the button's teal: what
// the kart holds, as a player reads it at a glance. Each kind keeps a colour of its own.
void hudIcon(Canvas& c) { c.fill(hudButton(), 0xFF00C7ABu); }

void shot(Canvas& c, float cx, float cy, float r, uint32_t argb) {
  c.fill(disc(cx, cy, r), 0xFF404040u);
  c.fill(disc(cx, cy, r * 0.85f), argb);
  c.fill(disc(cx - r * 0.3f, cy - r * 0.3f, r * 0.25f), 0xC0FFFFFFu);
}
// a projectile: a ball of its colour, outlined, with a glint
void shot(Canvas& c, uint32_t argb) {
  hudIcon(c);
  shot(c, 0.5f, 0.5f, 0.3f, argb);
}
void paintRicochet(Canvas& c) { shot(c, 0xFFFFB020u); }
void paintHoming(Canvas& c) {
  shot(c, 0xFFE8303Au);
  c.fill(without(disc(0.5f, 0.5f, 0.14f), disc(0.5f, 0.5f, 0.09f)), 0xFFFFFFFFu);
}
void paintEnergy(Canvas& c) {
  shot(c, 0xFF40B0FFu);
  c.fill(star(0.5f, 0.5f, 0.17f, 0.06f), 0xFFFFFFFFu);
}
void paintSafetyCar(Canvas& c) {
  hudIcon(c);
  c.fill(roundBox(0.14f, 0.42f, 0.86f, 0.7f, 0.06f), 0xFFFFE040u);
  c.fill(roundBox(0.3f, 0.28f, 0.7f, 0.46f, 0.05f), 0xFFFFE040u);
  c.fill(box(0.42f, 0.2f, 0.58f, 0.28f), 0xFFFF3030u);
  for (const float x : {0.3f, 0.7f}) c.fill(disc(x, 0.72f, 0.1f), 0xFF303030u);
}
void paintBubbleTrap(Canvas& c) {
  hudIcon(c);
  c.fill(disc(0.5f, 0.5f, 0.32f), 0xFF90E8FFu);
  c.fill(disc(0.5f, 0.5f, 0.26f), 0xFF5ABED8u);
  c.fill(disc(0.39f, 0.39f, 0.07f), 0xE0FFFFFFu);
}
// a speed burst's chevron
void paintOverdrive(Canvas& c) {
  hudIcon(c);
  c.fill(polygon({0.28f, 0.22f, 0.42f, 0.22f, 0.68f, 0.5f, 0.42f, 0.78f, 0.28f, 0.78f, 0.54f, 0.5f}), 0xFFFF8A00u);
}
void paintWetWeather(Canvas& c) {
  hudIcon(c);
  c.fill(disc(0.5f, 0.6f, 0.22f), 0xFF2F6BFFu);
  c.fill(polygon({0.29f, 0.55f, 0.5f, 0.14f, 0.71f, 0.55f}), 0xFF2F6BFFu);
  c.fill(disc(0.42f, 0.6f, 0.06f), 0xC0FFFFFFu);
}
void paintBalloon(Canvas& c) {
  hudIcon(c);
  c.fill(box(0.49f, 0.62f, 0.51f, 0.9f), 0xFFFFFFFFu);
  c.fill(ellipse(0.5f, 0.4f, 0.24f, 0.28f), 0xFF3CD24Au);
  c.fill(polygon({0.45f, 0.7f, 0.55f, 0.7f, 0.5f, 0.64f}), 0xFF3CD24Au);
  c.fill(ellipse(0.42f, 0.3f, 0.06f, 0.09f), 0xB0FFFFFFu);
}
void paintBounce(Canvas& c) {
  hudIcon(c);
  for (const float r : {0.38f, 0.26f, 0.14f}) c.fill(without(disc(0.5f, 0.5f, r), disc(0.5f, 0.5f, r - 0.06f)), 0xFFE040E0u);
}
void paintTailwind(Canvas& c) {
  hudIcon(c);
  for (const auto& l : {std::array<float, 3>{0.18f, 0.3f, 0.7f}, {0.28f, 0.5f, 0.82f}, {0.18f, 0.7f, 0.62f}})
    c.fill(roundBox(l[0], l[1] - 0.04f, l[2], l[1] + 0.04f, 0.04f), 0xFFFFFFFFu);
}
void paintStatic(Canvas& c) {
  hudIcon(c);
  c.fill(polygon({0.6f, 0.1f, 0.28f, 0.56f, 0.47f, 0.56f, 0.4f, 0.9f, 0.72f, 0.44f, 0.53f, 0.44f}), 0xFF404040u);
  c.fill(polygon({0.58f, 0.16f, 0.33f, 0.52f, 0.51f, 0.52f, 0.45f, 0.82f, 0.67f, 0.48f, 0.49f, 0.48f}), 0xFFFFF078u);
}
void paintTeleport(Canvas& c) {
  hudIcon(c);
  c.fill(ellipse(0.5f, 0.5f, 0.26f, 0.36f), 0xFF9A4DFFu);
  c.fill(ellipse(0.5f, 0.5f, 0.16f, 0.25f), 0xFF2A1050u);
}
void paintRainCloud(Canvas& c) {
  hudIcon(c);
  for (const float x : {0.34f, 0.5f, 0.66f}) c.fill(box(x - 0.02f, 0.58f, x + 0.02f, 0.8f), 0xFF2F6BFFu);
  const Inside cloud = [](float x, float y) {
    return disc(0.36f, 0.46f, 0.16f)(x, y) || disc(0.56f, 0.38f, 0.2f)(x, y) || disc(0.7f, 0.5f, 0.13f)(x, y) ||
           box(0.36f, 0.46f, 0.7f, 0.62f)(x, y);
  };
  c.fill(cloud, 0xFF8C96A0u);
}
void paintBottleRocket(Canvas& c) {
  hudIcon(c);
  c.fill(polygon({0.3f, 0.7f, 0.3f, 0.86f, 0.42f, 0.7f}), 0xFFFFFFFFu);
  c.fill(polygon({0.7f, 0.7f, 0.7f, 0.86f, 0.58f, 0.7f}), 0xFFFFFFFFu);
  c.fill(roundBox(0.4f, 0.3f, 0.6f, 0.8f, 0.05f), 0xFFD02020u);
  c.fill(polygon({0.4f, 0.32f, 0.5f, 0.1f, 0.6f, 0.32f}), 0xFFD02020u);
}
void paintRepair(Canvas& c) {
  hudIcon(c);
  // a spanner across the button: its handle, its open head top right
  c.fill(polygon({0.24f, 0.84f, 0.16f, 0.76f, 0.58f, 0.34f, 0.66f, 0.42f}), 0xFFC8C8C8u);
  c.fill(without(disc(0.66f, 0.34f, 0.2f), polygon({0.66f, 0.34f, 0.74f, 0.1f, 0.9f, 0.26f})), 0xFFC8C8C8u);
}
void paintHorn(Canvas& c) {
  hudIcon(c);
  c.fill(polygon({0.2f, 0.42f, 0.2f, 0.58f, 0.62f, 0.78f, 0.62f, 0.22f}), 0xFFD89A30u);
  c.fill(ellipse(0.66f, 0.5f, 0.08f, 0.3f), 0xFFD89A30u);
  c.fill(box(0.12f, 0.44f, 0.22f, 0.56f), 0xFF8A5A10u);
}

struct PowerupIcon {
  const char* name;  // the override's name after "PowerUpIcons."
  void (*paint)(Canvas&);
};
// In the kinds' order (a triple shows its single's picture under its count), then the horn.
constexpr PowerupIcon kPowerupIcons[] = {
    {"RicochetProjectile", paintRicochet}, {"HomingProjectile", paintHoming}, {"EnergyProjectile", paintEnergy},
    {"SafetyCar", paintSafetyCar}, {"BubbleTrap", paintBubbleTrap}, {"Overdrive", paintOverdrive},
    {"WetWeather", paintWetWeather}, {"Balloon", paintBalloon}, {"Bounce", paintBounce},
    {"Tailwind", paintTailwind}, {"Static", paintStatic}, {"Teleport", paintTeleport}, {"RainCloud", paintRainCloud},
    {"BottleRocket", paintBottleRocket}, {"Repair", paintRepair}, {"Horn", paintHorn}};
constexpr uint32_t kPowerupIconCount = sizeof(kPowerupIcons) / sizeof(kPowerupIcons[0]);
// The ids the bundle manifest gives the icons' textures, in the order of kPowerupIcons.
constexpr uint64_t kPowerupIconTextures = 0x4B5900;

struct Shape {
  const char* name;
  uint32_t width, height;  // texels
  void (*paint)(Canvas&);
};
constexpr Shape kShapes[] = {{"globe", 64, 64, paintGlobe},         {"logo_plate", 176, 48, paintLogo},
                             {"star", 32, 32, paintStar},           {"gem", 32, 32, paintGem},
                             {"crown_on", 32, 32, paintCrownOn},    {"crown_off", 32, 32, paintCrownOff},
                             {"portrait", 64, 64, paintPortrait},   {"helmet", 64, 64, paintHelmet},
                             {"driver_cow", 48, 64, paintCowDriver}, {"driver_alien", 48, 64, paintAlienDriver},
                             {"driver_offer", 48, 64, paintOfferDriver}, {"flag", 32, 32, paintFlag},
                             {"swap", 32, 32, paintSwap},           {"arrow", 32, 32, paintArrow},
                             {"hud_pause", 64, 64, paintHudPause},  {"hud_boost", 64, 64, paintHudBoost},
                             {"hud_powerup", 64, 64, paintHudPowerup}, {"hud_stick", 64, 64, paintHudStick},
                             {"hud_knob", 32, 32, paintHudKnob},    {"hud_star", 32, 32, paintHudStar}};
constexpr uint32_t kShapeCount = sizeof(kShapes) / sizeof(kShapes[0]);
static_assert(kShapeCount <= 32, "the shapes' ids reach the next kind's");

// Shape s's id of a kind (the kind's first id): the first sixteen shapes take the kind's block,
// the next sixteen the block 0x40 on.
constexpr uint64_t shapeId(uint64_t kind, uint32_t s) { return s < 16 ? kind + s : kind + 0x40 + (s - 16); }

bool shapeSave(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (out) return true;
  std::fprintf(stderr, "kt_ui_package_pack: cannot write %s\n", path.c_str());
  return false;
}
} // namespace

uint64_t ktShapePictureModel(const char* name) {
  for (uint32_t s = 0; s < kShapeCount; ++s)
    if (std::string(name) == kShapes[s].name) return shapeId(kShapeModels, s);
  return 0;
}

uint32_t ktPowerupIconCount() { return kPowerupIconCount; }

const char* ktPowerupIconName(uint32_t i) { return i < kPowerupIconCount ? kPowerupIcons[i].name : nullptr; }

uint64_t ktPowerupIconTexture(uint32_t i) { return i < kPowerupIconCount ? kPowerupIconTextures + i : 0; }

bool ktWriteShapePictures(const std::string& dir) {
  // the texture's own colours show: the material is white
  const float white[4] = {1, 1, 1, 1};
  for (uint32_t s = 0; s < kShapeCount; ++s) {
    Canvas canvas(kShapes[s].width, kShapes[s].height);
    kShapes[s].paint(canvas);
    const KtTextureSource texture = canvas.texture();
    const std::string at = dir + "/picture_" + kShapes[s].name + "_texture";
    if (!shapeSave(at + ".dat", texture.data) || !shapeSave(at + ".info", texture.blob()) ||
        !ktWritePictureColour(dir, kShapes[s].name, white, shapeId(kShapeMaterials, s), shapeId(kShapeGroups, s), shapeId(kShapeTextures, s)))
      return false;
  }
  // the icons are textures alone: the button's override draws them over its own picture
  for (const PowerupIcon& icon : kPowerupIcons) {
    Canvas canvas(64, 64);
    icon.paint(canvas);
    const KtTextureSource texture = canvas.texture();
    const std::string at = dir + "/picture_powerup_" + icon.name + "_texture";
    if (!shapeSave(at + ".dat", texture.data) || !shapeSave(at + ".info", texture.blob())) return false;
  }
  return true;
}
