#include "ChildProcess.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace
{
// Every processor the machine has: a child started from a pinned shell
// (taskset) would otherwise keep that one processor.
void AllowEveryProcessor()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    const long count = sysconf(_SC_NPROCESSORS_CONF);
    for (long i = 0; i < count && i < CPU_SETSIZE; ++i)
        CPU_SET(int(i), &set);
    sched_setaffinity(0, sizeof set, &set);
}
}

void BecomeChild(const std::vector<std::string>& command, const ChildEnvironment& env, const fs::path& folder, int cpu,
                 int errFd, int outFd)
{
    if (chdir(folder.c_str()) != 0)
        _exit(126);
    for (const auto& [key, value] : env)
        setenv(key.c_str(), value.c_str(), 1);
    if (env.find("KOVRANT_GFX") == env.end())
        unsetenv("KOVRANT_GFX");
    if (cpu >= 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(cpu, &set);
        sched_setaffinity(0, sizeof set, &set);
    } else {
        AllowEveryProcessor();
    }
    dup2(errFd, 2);
    dup2(outFd, 1);
    std::vector<char*> argv;
    for (const std::string& part : command)
        argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

ChildResult RunProgram(const std::vector<std::string>& command, const ChildEnvironment& env, const fs::path& folder,
                     int cpu, int timeoutSeconds, bool keepStdout)
{
    using Clock = std::chrono::steady_clock;
    std::string logPath = (fs::temp_directory_path() / "kovrant_bench_child_XXXXXX").string();
    const int err = mkstemp(logPath.data());
    const int out = keepStdout ? dup(err) : ::open("/dev/null", O_WRONLY);
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0)
        BecomeChild(command, env, folder, cpu, err, out);
    ::close(err);
    ::close(out);
    const auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    ChildResult result;
    int status = 0;
    rusage usage{};
    while (true) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid)
            break;
        if (elapsed() > timeoutSeconds) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            break;
        }
        usleep(2000);
    }
    result.wallSeconds = elapsed();
    result.exited = WIFEXITED(status);
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.peakKiB = usage.ru_maxrss;
    std::ifstream log(logPath);
    std::stringstream text;
    text << log.rdbuf();
    result.log = text.str();
    fs::remove(logPath);
    return result;
}
