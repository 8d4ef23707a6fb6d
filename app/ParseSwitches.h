// The switch parser: the arguments of the split command line into the
// options of one invocation. Portable; it shows nothing itself.
#pragma once

#include <cstdint>

#include "app/ArgList.h"
#include "convert/ToolOptions.h"

// Told of one report: argument `index` of the list (counted from 1 behind the
// program path) is not recognised, wholly (`at` is -1) or in its byte at
// offset `at`.
using BadArgumentFunction = void (*)(void* context, int32_t index, int32_t at);

// Gives every field of `options` but Selection its value from the arguments
// of `args`: the defaults (WordCaps, every flag 0), then the arguments from
// left to right, so that a later letter overrides an earlier one. Calls
// `bad` (when not null) with `context` once per report, in the order of the
// command line: once for an argument that is no switch, the slash alone, or
// a switch of another letter than M with a colon; once for each byte of a
// mode switch or of a run of option letters that is not a known letter. The
// letters an argument does know take effect all the same. ShowDialog ends
// at 1 when there was any report or no argument but empty ones. Gives the
// number of reports.
int32_t ParseSwitches(const ArgList& args, ToolOptions& options, BadArgumentFunction bad,
                      void* context);
