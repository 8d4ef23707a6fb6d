// Compiled as a source of the engine would be (its include directories and
// options), with QV_PROBE naming the one header it includes: the engine's own
// and the platform layer's build, any of the layers above the engine or
// windows.h does not (see CMakeLists.txt).
#include QV_PROBE

int QuorvaleIncludeProbe() { return 0; }
