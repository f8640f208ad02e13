// The sample UI's drawn pictures: small textures of simple shapes (a globe, a star, a gem, a
// crown, a helmet...) painted by code, each a picture of its own over the shared picture type.
#pragma once

#include <cstdint>
#include <string>

// The asset id of the model of a drawn picture ("globe", "star"...), 0 for a name there is none of.
uint64_t ktShapePictureModel(const char* name);
// The power-up button's icons, the kinds' in their order then the horn's: the count, the i-th
// icon's name ("Balloon"...; its override is "PowerUpIcons." and the name) and its texture's
// asset id (0 and null past the last).
uint32_t ktPowerupIconCount();
const char* ktPowerupIconName(uint32_t i);
uint64_t ktPowerupIconTexture(uint32_t i);
// Writes each drawn picture's texture, material, mesh group and model (picture_NAME_*.dat and
// .info) into dir; false, with a line on standard error, when a file cannot be written.
bool ktWriteShapePictures(const std::string& dir);
