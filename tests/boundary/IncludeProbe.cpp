// Compiled as a source of one library would be (its include directories and
// options), with QV_PROBE naming the one header it includes: whether it
// builds says whether that library may see the header (see CMakeLists.txt).
#include QV_PROBE

int QuorvaleIncludeProbe() { return 0; }
