#include "ProgramRun.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

GameFolder::GameFolder()
{
    char pattern[] = "/tmp/kovrant_e2e_XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
    for (const auto& entry : fs::directory_iterator(KOVRANT_GAME_DIR)) {
        if (entry.path().filename() == "kovrant")
            continue;
        fs::copy(entry.path(), m_path / entry.path().filename(),
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
}

void GameFolder::SetConfig(const std::string& key, const std::string& value)
{
    std::istringstream in(Read("config.cfg"));
    std::string config, line;
    bool set = false;
    while (std::getline(in, line)) {
        const size_t equals = line.find('=');
        const size_t end = line.find_last_not_of(" \t", equals == std::string::npos ? 0 : equals - 1);
        if (!set && equals != std::string::npos && end != std::string::npos && line.substr(0, end + 1) == key) {
            line = key + " = " + value;
            set = true;
        }
        config += line + "\n";
    }
    if (!set)
        config += key + " = " + value + "\n";
    Write("config.cfg", config);
}

GameFolder::~GameFolder()
{
    // A run started and never finished does not outlive its folder.
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    std::error_code ec;
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_path, ec);
}

void GameFolder::Write(const std::string& relative, const std::string& text)
{
    fs::create_directories((m_path / relative).parent_path());
    std::ofstream file(m_path / relative, std::ios::binary);
    file << text;
}

std::string GameFolder::Read(const std::string& relative) const
{
    std::ifstream file(m_path / relative, std::ios::binary);
    std::stringstream s;
    s << file.rdbuf();
    return s.str();
}

bool GameFolder::Exists(const std::string& relative) const { return fs::exists(m_path / relative); }

void GameFolder::Remove(const std::string& relative) { fs::remove(m_path / relative); }

static std::string Slurp(const fs::path& p)
{
    std::ifstream file(p, std::ios::binary);
    std::stringstream s;
    s << file.rdbuf();
    return s.str();
}

ProgramResult GameFolder::Run(const std::map<std::string, std::string>& env, int timeoutSeconds)
{
    Start(env, timeoutSeconds);
    return Finish();
}

void GameFolder::Start(const std::map<std::string, std::string>& env, int timeoutSeconds)
{
    const fs::path errPath = m_path.string() + ".stderr";
    const fs::path outPath = m_path.string() + ".stdout";
    m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(m_path.c_str()) != 0)
            _exit(126);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        dup2(out, 1);
        setenv("KOVRANT_HEADLESS", "1", 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        for (const auto& [key, value] : env)
            setenv(key.c_str(), value.c_str(), 1);
        execl(KOVRANT_PROGRAM, KOVRANT_PROGRAM, static_cast<char*>(nullptr));
        _exit(127);
    }
    m_pid = pid;
}

ProgramResult GameFolder::Finish()
{
    const fs::path errPath = m_path.string() + ".stderr";
    const fs::path outPath = m_path.string() + ".stdout";
    const pid_t pid = m_pid;
    m_pid = -1;
    ProgramResult result;
    if (pid <= 0) {
        result.log = "(the program did not start)\n";
        return result;
    }
    int status = 0;
    const auto deadline = m_deadline;
    while (true) {
        struct rusage usage{};
        pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) {
            result.peakResidentBytes = uint64_t(usage.ru_maxrss) * 1024; // ru_maxrss is in KiB
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            result.log = "(killed after timeout)\n";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.exitCode = 128 + WTERMSIG(status);
    result.log += Slurp(errPath);
    result.out = Slurp(outPath);
    fs::remove(errPath);
    fs::remove(outPath);
    return result;
}
