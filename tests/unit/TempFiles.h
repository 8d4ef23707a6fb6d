// Temporary files of the unit tests: in the test framework's temporary
// folder, named with this process's id, so that test programs that run at the
// same time (a native and a sanitizer build, two worktrees) never share one.
#pragma once

#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

inline std::string TempFile(const char* name) {
#ifdef _WIN32
    const int id = _getpid();
#else
    const int id = static_cast<int>(getpid());
#endif
    return testing::TempDir() + "qv" + std::to_string(id) + "_" + name;
}
