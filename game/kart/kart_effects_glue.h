// The kart's ties to the race's effects: its skid marks and cosmetics at initialise, its shadow
// blob slot and per-frame blob, and its visual effects controller.
#pragma once

class Kart;
class KartVFXEffects;

namespace KartEffectsGlue {
// Finds the skid-mark system, resolves the cosmetics, takes a blob slot and initialises the
// controller over effects (null: effects that show nothing, until the pooled effects land).
void initialise(Kart& kart, KartVFXEffects* effects);
// Gives the blob slot back and shuts the controller down.
void shutdown(Kart& kart);
// The frame's blob under the kart (invisible while ghosted).
void postBlob(Kart& kart);
// Effects that show nothing: what a controller runs on before, and after, the kart system's pool.
KartVFXEffects* noEffects();
} // namespace KartEffectsGlue
