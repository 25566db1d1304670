// The whole game's race loop, measured: the rolling race of two laps on
// level1 with twelve cars (the player and eleven opponents, all driven by
// the computer), headless on the recording device, with the fixed 1/60 s
// frame (unpaced: a frame takes what it costs) and seed 1, each run pinned
// to one processor. Four kinds of run, one after the other:
//   - the game itself, start to end: wall time and peak resident memory,
//     three times, each beside a race of the peer racer (TORCS, when it is
//     installed) on the same processor, after one uncounted run of each (a
//     cold file cache): simulated seconds per wall second of each whole
//     program, and the ratio of the medians;
//   - the same race inside this program with the kernel's observer: the
//     simulated seconds per wall second of the race frames, the frame's
//     mean and 99th percentile, each task's mean and 99th percentile per
//     frame by name, and the heap allocations of the race frames after the
//     player's first lap, by task;
//   - the game from exec to its first race frame, five times (start-up);
//   - the race drawn on the GL device with the software driver at 800x600
//     for a number of frames (frames per second), inside this program, on
//     one processor and then with the driver's own threads on any.
// It ends with the goal lines, worked out from its own figures.
//
//   race_loop_bench [--quick] [--drawn-frames=N] [--keep-folder]
// --keep-folder only makes the game folder, leaves it and prints its path,
// for running the game there by hand (under a profiler, say). With
// KOVRANT_BENCH_FRAME_HASHES naming a file, the measured run (--child=loop)
// writes a hash of the physics objects after every race frame into it.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Application.h"
#include "ChildProcess.h"
#include "PeerRacer.h"
#include "LoopWatch.h"
#include "RaceFolder.h"
#include "core/AppState.h"

namespace fs = std::filesystem;

namespace
{
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The environment of every run: headless, OpenAL's null device, the fixed
// frame and the seed; the recording device unless drawn.
ChildEnvironment RunEnvironment(bool drawn)
{
    ChildEnvironment env{{"KOVRANT_HEADLESS", "1"}, {"ALSOFT_DRIVERS", "null"}, {"KOVRANT_FIXED_FRAME", "1"},
                    {"KOVRANT_SEED", "1"}};
    if (drawn)
        env.emplace("LIBGL_ALWAYS_SOFTWARE", "1");
    else
        env.emplace("KOVRANT_GFX", "recording");
    return env;
}

// Seconds from the fork that execs the game to the line its script prints
// in the turn after the first race frame; the game is then killed.
double MeasureStartUp(const fs::path& folder, int cpu)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return -1.0;
    const int out = ::open("/dev/null", O_WRONLY);
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        BecomeChild({KOVRANT_PROGRAM}, RunEnvironment(false), folder, cpu, pipeFds[1], out);
    }
    ::close(pipeFds[1]);
    ::close(out);
    std::string said;
    double seconds = -1.0;
    char buffer[4096];
    pollfd wait{pipeFds[0], POLLIN, 0};
    while (seconds < 0.0 && SecondsSince(start) < 30.0 && poll(&wait, 1, 1000) >= 0) {
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        said.append(buffer, size_t(n));
        if (said.find("bench: first race frame") != std::string::npos)
            seconds = SecondsSince(start);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ::close(pipeFds[0]);
    return seconds;
}

std::map<std::string, std::string> ReadReport(const fs::path& path, std::vector<std::string>& tasks)
{
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const size_t space = line.find(' ');
        if (space == std::string::npos)
            continue;
        const std::string key = line.substr(0, space);
        if (key == "task")
            tasks.push_back(line.substr(space + 1));
        else
            values[key] = line.substr(space + 1);
    }
    return values;
}

double Number(const std::map<std::string, std::string>& values, const char* key)
{
    auto it = values.find(key);
    return it == values.end() ? 0.0 : std::atof(it->second.c_str());
}

struct TaskLine {
    double mean = 0, p99 = 0;
    unsigned long long allocations = 0;
    std::string name;
};

std::vector<TaskLine> ParseTasks(const std::vector<std::string>& lines)
{
    std::vector<TaskLine> tasks;
    for (const std::string& line : lines) {
        TaskLine task;
        int used = 0;
        if (std::sscanf(line.c_str(), "%lf %lf %llu %n", &task.mean, &task.p99, &task.allocations, &used) >= 3) {
            task.name = line.substr(size_t(used));
            tasks.push_back(task);
        }
    }
    std::sort(tasks.begin(), tasks.end(), [](const TaskLine& a, const TaskLine& b) { return a.mean > b.mean; });
    return tasks;
}

// A run of this program as the measured game: its report, or empty.
// With driverThreads the software GL driver rasterises on that many threads
// of its own and the run may use any processor.
std::map<std::string, std::string> RunMeasured(const fs::path& folder, int cpu, bool drawn, int frames,
                                               std::vector<TaskLine>& tasks, ChildResult& finished,
                                               int driverThreads = 0)
{
    const fs::path report = folder.string() + ".report";
    ChildEnvironment env = RunEnvironment(drawn);
    if (driverThreads > 0) {
        env["LP_NUM_THREADS"] = std::to_string(driverThreads);
        cpu = kAnyProcessor;
    }
    env["KOVRANT_BENCH_REPORT"] = report.string();
    const std::string mode = drawn ? "--child=drawn:" + std::to_string(frames) : std::string("--child=loop");
    finished = RunProgram({fs::canonical("/proc/self/exe").string(), mode}, env, folder, cpu, 600);
    std::vector<std::string> lines;
    auto values = ReadReport(report, lines);
    tasks = ParseTasks(lines);
    fs::remove(report);
    return values;
}

void PrintTasks(const std::vector<TaskLine>& tasks, double frameMean, bool withAllocations)
{
    std::printf("| task | mean us per frame | p99 us per frame | share of the frame's mean |%s\n",
                withAllocations ? " allocations after the first lap |" : "");
    std::printf("|---|---|---|---|%s\n", withAllocations ? "---|" : "");
    for (const TaskLine& task : tasks) {
        if (task.mean < 0.05 && task.p99 < 0.05 && task.allocations == 0)
            continue;
        std::printf("| %s | %.1f | %.1f | %.1f%% |", task.name.c_str(), task.mean, task.p99,
                    frameMean > 0 ? 100.0 * task.mean / frameMean : 0.0);
        if (withAllocations)
            std::printf(" %llu |", task.allocations);
        std::printf("\n");
    }
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

// The measured run inside this process: the whole program with the observer.
int RunChild(const std::string& mode)
{
    const bool drawn = mode.rfind("drawn:", 0) == 0;
    const int frames = drawn ? std::atoi(mode.c_str() + 6) : 0;
    LoopWatch watch(frames, drawn, std::getenv("KOVRANT_BENCH_FRAME_HASHES"));
    SetKernelObserverForNewKernels(&watch);
    auto* application = new CPApplication();
    application->Run(nullptr, 1);
    g_AppClosing = 1;
    delete application;
    SetKernelObserverForNewKernels(nullptr);
    if (const char* report = std::getenv("KOVRANT_BENCH_REPORT"))
        watch.WriteReport(report);
    return 0;
}
}

int main(int argc, char** argv)
{
    bool quick = false, keepFolder = false;
    int drawnFrames = 600;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--child=", 0) == 0)
            return RunChild(arg.substr(8));
        if (arg == "--quick")
            quick = true;
        else if (arg == "--keep-folder")
            keepFolder = true;
        else if (arg.rfind("--drawn-frames=", 0) == 0)
            drawnFrames = std::max(1, std::atoi(arg.c_str() + 15));
        else {
            std::fprintf(stderr, "usage: race_loop_bench [--quick] [--drawn-frames=N] [--keep-folder]\n");
            return 2;
        }
    }
    if (quick)
        drawnFrames = std::min(drawnFrames, 120);
    const int startUpRuns = quick ? 2 : 5;
    const int wholeRuns = quick ? 1 : 3;
    const int cpu = std::max(sched_getcpu(), 0);

    RaceFolder folder;
    if (keepFolder) {
        folder.Keep();
        std::printf("%s\n", folder.Path().c_str());
        return 0;
    }
    std::printf("# Race loop benchmark\n\nlevel1, rolling race of 2 laps, %d cars (the player and %d opponents, all "
                "driven by the computer), fixed 1/60 s frame, seed 1, each run pinned to processor %d.\n\n",
                folder.GetOpponentCount() + 1, folder.GetOpponentCount(), cpu);
    std::fflush(stdout);

    // 1. The game itself, start to end, and the peer racer's race beside it
    // on the same processor, in turn (the medians are compared).
    PeerRacer peer;
    std::vector<ChildResult> plainRuns;
    std::vector<PeerRun> peerRuns;
    // One uncounted run of each first: the first run after the game folder
    // was copied reads it from the disk, not the file cache, and takes two
    // or three times as long.
    RunProgram({KOVRANT_PROGRAM}, RunEnvironment(false), folder.Path(), cpu, 600);
    if (peer.IsAvailable())
        peer.Race(cpu);
    for (int round = 0; round < wholeRuns; ++round) {
        plainRuns.push_back(RunProgram({KOVRANT_PROGRAM}, RunEnvironment(false), folder.Path(), cpu, 600));
        if (peer.IsAvailable())
            peerRuns.push_back(peer.Race(cpu));
    }
    std::printf("## The game, start to end (headless, recording device), beside %s\n\n", peer.GetName().c_str());
    std::printf("| run | exit | race frames | simulated s | wall s (whole program) | simulated s per wall s | peak "
                "resident MiB |\n|---|---|---|---|---|---|---|\n");
    bool raced = true;
    std::vector<double> oursPerWall, peerPerWall;
    long peakKiB = 0;
    for (size_t i = 0; i < plainRuns.size(); ++i) {
        const ChildResult& plain = plainRuns[i];
        const bool over = plain.exited && plain.code == 0 && plain.log.find("bench: race over") != std::string::npos;
        raced = raced && over;
        int plainFrames = 0;
        if (const size_t at = plain.log.find("bench: race over in frame "); at != std::string::npos)
            plainFrames = std::atoi(plain.log.c_str() + at + std::strlen("bench: race over in frame "));
        const double perWall = over && plain.wallSeconds > 0 ? plainFrames / 60.0 / plain.wallSeconds : 0.0;
        oursPerWall.push_back(perWall);
        peakKiB = std::max(peakKiB, plain.peakKiB);
        std::printf("| ours %zu | %s | %d | %.1f | %.2f | %.1f | %.1f |\n", i + 1, over ? "0, race over" : "FAILED",
                    plainFrames, plainFrames / 60.0, plain.wallSeconds, perWall, double(plain.peakKiB) / 1024.0);
        if (i < peerRuns.size()) {
            const PeerRun& run = peerRuns[i];
            peerPerWall.push_back(run.SimulatedPerWall());
            std::printf("| %s %zu, %d robots, %s, %d lap | %s | | %.1f | %.2f | %.1f | %.1f |\n", peer.GetName().c_str(),
                        i + 1, PeerRacer::kRobots, PeerRacer::kTrack, PeerRacer::kLaps,
                        run.raced ? "0, race over" : ("FAILED: " + run.failure).c_str(), run.simulatedSeconds,
                        run.wallSeconds, run.SimulatedPerWall(), double(run.peakKiB) / 1024.0);
        }
    }
    const double ours = Median(oursPerWall);
    const double theirs = Median(peerPerWall);
    const double ratio = theirs > 0 ? ours / theirs : 0.0;
    if (peer.IsAvailable())
        std::printf("\nMedians: ours %.1f simulated s per wall s, %s %.1f; ours / theirs %.2f.\n\n", ours,
                    peer.GetName().c_str(), theirs, ratio);
    else
        std::printf("\nMedian: ours %.1f simulated s per wall s; TORCS not available (Debian's torcs is not "
                    "installed).\n\n", ours);
    std::fflush(stdout);

    // 2. The race with its tasks timed.
    std::vector<TaskLine> tasks;
    ChildResult measuredRun;
    const auto loop = RunMeasured(folder.Path(), cpu, false, 0, tasks, measuredRun);
    const double frames = Number(loop, "race_frames");
    const double wall = Number(loop, "race_wall_seconds");
    const double speed = wall > 0 ? frames / 60.0 / wall : 0.0;
    const double p99 = Number(loop, "turn_p99_us");
    const bool counted = Number(loop, "allocations_counted") != 0;
    unsigned long long allocationsAfterLap = 0;
    for (const TaskLine& task : tasks)
        allocationsAfterLap += task.allocations;
    std::printf("## The race frames, tasks timed by name (headless, recording device)\n\n");
    std::printf("| race frames | simulated s | wall s | simulated s per wall s | frame mean us | p50 us | p99 us | "
                "max us | frames over 1 ms |\n|---|---|---|---|---|---|---|---|---|\n");
    std::printf("| %.0f | %.1f | %.3f | %.1f | %.1f | %.1f | %.1f | %.1f | %.0f |\n\n", frames, frames / 60.0, wall,
                speed, Number(loop, "turn_mean_us"), Number(loop, "turn_p50_us"), p99, Number(loop, "turn_max_us"),
                Number(loop, "turns_over_1ms"));
    if (const auto slow = loop.find("slow_frames"); slow != loop.end())
        std::printf("Frames over 1 ms (race frames from 0), with their tasks of 100 us or more: %s.\n\n",
                    slow->second.c_str());
    PrintTasks(tasks, Number(loop, "turn_mean_us"), counted);
    std::printf("\nAllocations: %s; %.0f race frames after the player's first lap (frame %.0f), %.0f of them "
                "allocate, %llu allocations in all, at most %.0f in one frame.\n\n",
                counted ? "counted" : "not counted (sanitizer build)", Number(loop, "allocation_frames"),
                Number(loop, "first_lap_frame"), Number(loop, "frames_with_allocations"), allocationsAfterLap,
                Number(loop, "most_allocations_in_a_frame"));
    std::fflush(stdout);

    // 3. Start-up.
    std::vector<double> startUps;
    for (int i = 0; i < startUpRuns; ++i)
        startUps.push_back(MeasureStartUp(folder.Path(), cpu));
    const double startUp = Median(startUps);
    std::printf("## Start-up: exec to the first race frame (headless)\n\n| runs | median s | all s |\n|---|---|---|\n"
                "| %d | %.3f |",
                startUpRuns, startUp);
    for (double s : startUps)
        std::printf(" %.3f", s);
    std::printf(" |\n\n");
    std::fflush(stdout);

    // 4. Drawn.
    std::vector<TaskLine> drawnTasks;
    ChildResult drawnRun;
    const auto drawn = RunMeasured(folder.Path(), cpu, true, drawnFrames, drawnTasks, drawnRun);
    const double drawnFramesDone = Number(drawn, "race_frames");
    const double drawnWall = Number(drawn, "race_wall_seconds");
    const double fps = drawnWall > 0 ? drawnFramesDone / drawnWall : 0.0;
    auto renderer = drawn.find("renderer");
    std::printf("## Drawn at 800x600 on the GL device (%s)\n\n",
                renderer == drawn.end() ? "renderer unknown" : renderer->second.c_str());
    std::printf("| race frames | frames per second | frame mean ms | p50 ms | p99 ms | max ms |\n"
                "|---|---|---|---|---|---|\n| %.0f | %.1f | %.2f | %.2f | %.2f | %.2f |\n\n",
                drawnFramesDone, fps, Number(drawn, "turn_mean_us") * 1e-3, Number(drawn, "turn_p50_us") * 1e-3,
                Number(drawn, "turn_p99_us") * 1e-3, Number(drawn, "turn_max_us") * 1e-3);
    PrintTasks(drawnTasks, Number(drawn, "turn_mean_us"), false);

    // 5. Drawn as a desktop without a graphics card runs it: the software
    // driver with its own rasterising threads, the processors unpinned.
    const int driverThreads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    std::vector<TaskLine> threadedTasks;
    ChildResult threadedRun;
    const auto threaded =
        RunMeasured(folder.Path(), cpu, true, drawnFrames, threadedTasks, threadedRun, driverThreads);
    const double threadedWall = Number(threaded, "race_wall_seconds");
    const double threadedFps = threadedWall > 0 ? Number(threaded, "race_frames") / threadedWall : 0.0;
    std::printf("\n## Drawn at 800x600, the software driver on %d threads of its own\n\n", driverThreads);
    std::printf("| race frames | frames per second | frame mean ms | p50 ms | p99 ms | max ms |\n"
                "|---|---|---|---|---|---|\n| %.0f | %.1f | %.2f | %.2f | %.2f | %.2f |\n",
                Number(threaded, "race_frames"), threadedFps, Number(threaded, "turn_mean_us") * 1e-3,
                Number(threaded, "turn_p50_us") * 1e-3, Number(threaded, "turn_p99_us") * 1e-3,
                Number(threaded, "turn_max_us") * 1e-3);

    // The goals.
    const double peakMiB = double(peakKiB) / 1024.0;
    std::printf("\n## Goals\n\n| goal | measured | |\n|---|---|---|\n");
    if (peer.IsAvailable())
        std::printf("| headless, 12 cars, whole program: at least 1.2 times %s's simulated s per wall s | ours %.1f, "
                    "%s %.1f: %.2f times | %s |\n",
                    peer.GetName().c_str(), ours, peer.GetName().c_str(), theirs, ratio, Verdict(ratio >= 1.2));
    else
        std::printf("| headless, 12 cars, whole program: at least 1.2 times TORCS's simulated s per wall s | ours %.1f, "
                    "TORCS not available | not measured |\n",
                    ours);
    const double overOneMs = Number(loop, "turns_over_1ms");
    std::printf("| p99 frame under 1 ms headless, no frame over 1 ms | p99 %.1f us, %.0f frames over 1 ms (the "
                "slowest %.1f us) | %s |\n",
                p99, overOneMs, Number(loop, "turn_max_us"), Verdict(p99 > 0 && p99 < 1000.0 && overOneMs == 0));
    std::printf("| start-up to the first race frame under 0.2 s | %.3f s | %s |\n", startUp,
                Verdict(startUp > 0 && startUp < 0.2));
    std::printf("| peak resident memory under 100 MiB headless | %.1f MiB | %s |\n", peakMiB,
                Verdict(peakMiB > 0 && peakMiB < 100.0));
    std::printf("| drawn at 800x600, software driver: at least 60 fps | %.1f fps | %s |\n", fps, Verdict(fps >= 60.0));
    std::printf("| the same, the driver on %d threads of its own | %.1f fps | %s |\n", driverThreads, threadedFps,
                Verdict(threadedFps >= 60.0));
    std::printf("| nothing allocates in a race frame after the first lap | %s | %s |\n",
                counted ? (std::to_string(allocationsAfterLap) + " allocations").c_str() : "not counted",
                counted ? Verdict(allocationsAfterLap == 0) : "not counted");
    if (!raced || frames == 0 || drawnFramesDone == 0)
        std::printf("\nA run did not complete: the game %s, the measured run %s, the drawn run %s.\n",
                    raced ? "raced" : "did not race", frames > 0 ? "raced" : "did not race",
                    drawnFramesDone > 0 ? "drew" : "did not draw");
    return 0;
}
