// The program's entry: hands over to the engine.
#include "base/app/kt_engine_main.h"

int main(int argc, char** argv) { return ktEngineMain(argc, argv); }
