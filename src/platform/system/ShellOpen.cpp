#include "platform/system/ShellOpen.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace {

std::vector<ShellLaunch>* g_recordedLaunches = nullptr;

bool WaitForExit(pid_t pid, int* status)
{
    while (::waitpid(pid, status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

[[noreturn]] void Exec(const std::string& program, const std::string& link, int reportFd)
{
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(link.c_str()), nullptr};
    ::execvp(program.c_str(), argv);
    int error = errno;
    if (reportFd >= 0) {
        ssize_t ignored = ::write(reportFd, &error, sizeof error);
        (void)ignored;
    }
    ::_exit(127);
}

} // namespace

HRESULT ShellOpen(const std::string& link) { return ShellOpenWith("xdg-open", link, false); }

void RecordShellLaunches(std::vector<ShellLaunch>* launches) { g_recordedLaunches = launches; }

HRESULT ShellOpenWith(const std::string& program, const std::string& link, bool wait)
{
    if (program.empty() || link.empty())
        return E_FAIL;
    if (g_recordedLaunches) {
        g_recordedLaunches->push_back(ShellLaunch{program, link});
        return S_OK;
    }

    if (wait) {
        pid_t child = ::fork();
        if (child < 0)
            return E_FAIL;
        if (child == 0)
            Exec(program, link, -1);
        int status = 0;
        if (!WaitForExit(child, &status))
            return E_FAIL;
        return (WIFEXITED(status) && WEXITSTATUS(status) == 0) ? S_OK : E_FAIL;
    }

    // Not waiting: a middle process starts the program and exits at once, so
    // no zombie is left behind. The pipe (closed on exec) tells whether the
    // program really started: end of file means exec succeeded.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return E_FAIL;
    pid_t middle = ::fork();
    if (middle < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return E_FAIL;
    }
    if (middle == 0) {
        ::close(report[0]);
        ::setsid();
        pid_t grandchild = ::fork();
        if (grandchild == 0)
            Exec(program, link, report[1]);
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    ::close(report[1]);
    int status = 0;
    bool reaped = WaitForExit(middle, &status);
    int execError = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &execError, sizeof execError);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (!reaped || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return E_FAIL;
    return got == 0 ? S_OK : E_FAIL;
}
