// What HostRun and its hook in the tool's process agree on.
#pragma once

constexpr char kBoxProbeMessage[] = "QuorvaleTestBoxProbe";
constexpr char kBoxProbeProperty[] = "QuorvaleTestBoxIcon";

// The property's values; 0 (no property yet) means no answer.
constexpr int kBoxIconNone = 1;
constexpr int kBoxIconError = 2;
constexpr int kBoxIconInformation = 3;
constexpr int kBoxIconWarning = 4;
constexpr int kBoxIconQuestion = 5;
constexpr int kBoxIconOther = 6;
