#pragma once
// The benchmark's child processes: a program run in a folder with an
// environment of its own, pinned to one processor or free to use all of
// them, its wall time and peak resident memory measured.
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

using ChildEnvironment = std::map<std::string, std::string>;

// No processor chosen: the child may run on every processor, whatever mask
// this program was started with.
constexpr int kAnyProcessor = -1;

struct ChildResult {
    bool exited = false;
    int code = -1;
    double wallSeconds = 0.0;
    long peakKiB = 0;
    // What the child wrote to stderr (and to stdout when asked for).
    std::string log;
};

// In a forked child: the folder, the environment (KOVRANT_GFX is removed
// when the environment has none), the processor, stderr and stdout onto the
// given files; then the program. Never returns.
[[noreturn]] void BecomeChild(const std::vector<std::string>& command, const ChildEnvironment& env,
                              const std::filesystem::path& folder, int cpu, int errFd, int outFd);

// Runs the program to its end (killed after timeoutSeconds). With keepStdout
// its standard output joins the log; otherwise it goes to /dev/null.
ChildResult RunProgram(const std::vector<std::string>& command, const ChildEnvironment& env,
                     const std::filesystem::path& folder, int cpu, int timeoutSeconds, bool keepStdout = false);
