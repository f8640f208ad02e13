// The script node classes of the areas above the UI, which the program installs in the visual
// scripting system: the race and kart nodes, the audio nodes and the AI's shortcut node.
#pragma once

#include <cstdint>

namespace game {

struct VisualScriptingNodeClass;

// The table (a static one) and its length.
const VisualScriptingNodeClass* scriptNodeClasses(uint32_t& count);

} // namespace game
