// The engine's entry, called by the program's main.
#pragma once

int ktEngineMain(int argc, char** argv);
