// The karts' test track's start grid, written by kt_kart_track_writer: the grid's places, the
// kart's shared defaults, and what a race spawns its karts from (templates and spawn points).
#pragma once

#include "kt_kart_circuit.h"

#include <cstdint>
#include <string>

namespace KtKartTrackGrid {
// The grid's places: a race takes the first N of them (the program's "--karts N").
inline constexpr int kPlaces = 12;
// A kart's body rests this far over the road.
inline constexpr float kKartHeight = 0.5f;

// Place k: two abreast behind the start line (angle 0), 8 m between the rows.
void place(int k, KtKartCircuit::Frame& f, float& x, float& z);
// A kart template's defaults (transform, model, rig and attachment points), their value sets
// named after its root and model components.
std::string kartDefaults(const char* root, const char* model, uint64_t kartModel);
// The templates the race's kart spawner makes each racer from: "SpawnableKart", "DriverBody" and
// "DriverHead" (the helmet and its add-on), their spawned values' components named by type.
std::string spawnTemplates(uint64_t kartModel, uint64_t driverModel, uint64_t helmetModel);
// One "KartSpawn" point at kart height on each grid place, grid slot k on place k ("grid.xml").
std::string spawnPoints();
} // namespace KtKartTrackGrid
