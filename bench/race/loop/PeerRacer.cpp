#include "PeerRacer.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ChildProcess.h"

namespace fs = std::filesystem;

namespace
{
// Debian's layout of the torcs package.
const fs::path kLibraries = "/usr/lib/x86_64-linux-gnu/torcs";
const fs::path kProgram = kLibraries / "torcs-bin";
const fs::path kData = "/usr/share/games/torcs";
// The package's own set-up of a user's settings folder.
const fs::path kSetUp = kLibraries / "setup_linux.sh";

// Twelve robots whose cars race on road tracks: the ten berniw drivers and
// two of bt's.
struct Robot {
    const char* module;
    int index;
};
constexpr Robot kRobotList[PeerRacer::kRobots] = {
    {"berniw", 1}, {"berniw", 2}, {"berniw", 3}, {"berniw", 4}, {"berniw", 5}, {"berniw", 6},
    {"berniw", 7}, {"berniw", 8}, {"berniw", 9}, {"berniw", 10}, {"bt", 1},    {"bt", 2},
};

std::string RaceFile()
{
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE params SYSTEM \"params.dtd\">\n"
           "<params name=\"benchmark race\" type=\"param\" mode=\"mw\">\n"
           "  <section name=\"Header\">\n"
           "    <attstr name=\"name\" val=\"benchmark race\"/>\n"
           "    <attstr name=\"description\" val=\"benchmark race\"/>\n"
           "    <attnum name=\"priority\" val=\"10\"/>\n"
           "  </section>\n"
           "  <section name=\"Tracks\">\n"
           "    <attnum name=\"maximum number\" val=\"1\"/>\n"
           "    <section name=\"1\">\n"
        << "      <attstr name=\"name\" val=\"" << PeerRacer::kTrack << "\"/>\n"
        << "      <attstr name=\"category\" val=\"" << PeerRacer::kCategory << "\"/>\n"
        << "    </section>\n"
           "  </section>\n"
           "  <section name=\"Races\">\n"
           "    <section name=\"1\">\n"
           "      <attstr name=\"name\" val=\"Race\"/>\n"
           "    </section>\n"
           "  </section>\n"
           "  <section name=\"Race\">\n"
        << "    <attnum name=\"laps\" val=\"" << PeerRacer::kLaps << "\"/>\n"
        << "    <attstr name=\"type\" val=\"race\"/>\n"
           "    <attstr name=\"starting order\" val=\"drivers list\"/>\n"
           "    <attstr name=\"display mode\" val=\"results only\"/>\n"
           "    <attstr name=\"restart\" val=\"no\"/>\n"
           "    <attstr name=\"display results\" val=\"no\"/>\n"
           "    <section name=\"Starting Grid\">\n"
           "      <attnum name=\"rows\" val=\"2\"/>\n"
           "      <attnum name=\"distance to start\" val=\"25\"/>\n"
           "      <attnum name=\"distance between columns\" val=\"20\"/>\n"
           "      <attnum name=\"offset within a column\" val=\"10\"/>\n"
           "      <attnum name=\"initial speed\" val=\"0\"/>\n"
           "      <attnum name=\"initial height\" val=\"0.2\"/>\n"
           "    </section>\n"
           "  </section>\n"
           "  <section name=\"Drivers\">\n"
           "    <attnum name=\"maximum number\" val=\"40\"/>\n";
    for (int i = 0; i < PeerRacer::kRobots; ++i)
        xml << "    <section name=\"" << i + 1 << "\">\n"
            << "      <attnum name=\"idx\" val=\"" << kRobotList[i].index << "\"/>\n"
            << "      <attstr name=\"module\" val=\"" << kRobotList[i].module << "\"/>\n"
            << "    </section>\n";
    xml << "  </section>\n</params>\n";
    return xml.str();
}

// The package's version, as dpkg keeps it ("1.3.7+dfsg-5+b2" gives 1.3.7).
std::string InstalledVersion()
{
    std::ifstream status("/var/lib/dpkg/status");
    std::string line;
    bool inPackage = false;
    while (std::getline(status, line)) {
        if (line.rfind("Package: ", 0) == 0)
            inPackage = line == "Package: torcs";
        else if (inPackage && line.rfind("Version: ", 0) == 0) {
            std::string version = line.substr(9);
            const size_t cut = version.find_first_of("+-~");
            return cut == std::string::npos ? version : version.substr(0, cut);
        }
    }
    return "";
}

// The last "Sim Time: <seconds> [s]" the program printed: its race's time.
bool ReadSimulatedTime(const std::string& log, double& seconds)
{
    const std::string key = "Sim Time:";
    const size_t at = log.rfind(key);
    if (at == std::string::npos)
        return false;
    char* end = nullptr;
    const double value = std::strtod(log.c_str() + at + key.size(), &end);
    if (end == log.c_str() + at + key.size() || !(value > 0.0))
        return false;
    seconds = value;
    return true;
}
}

PeerRacer::PeerRacer()
{
    std::error_code error;
    if (!fs::exists(kProgram, error) || !fs::is_directory(kData / "tracks" / kCategory / kTrack, error))
        return;
    const std::string version = InstalledVersion();
    if (!version.empty())
        m_name = "TORCS " + version;
    m_folder = fs::temp_directory_path() / ("kovrant_peer_racer_" + std::to_string(getpid()));
    fs::remove_all(m_folder, error);
    m_available = fs::create_directories(m_folder, error) && WriteSettings();
}

PeerRacer::~PeerRacer()
{
    std::error_code error;
    if (!m_folder.empty())
        fs::remove_all(m_folder, error);
}

bool PeerRacer::WriteSettings()
{
    // The package's script fills a settings folder as the game's launcher
    // does for a user (from the data folder it runs in).
    const ChildResult setUp =
        RunProgram({"/bin/bash", kSetUp.string(), m_folder.string()}, {}, kData, kAnyProcessor, 60);
    if (!setUp.exited || setUp.code != 0)
        return false;
    std::ofstream race(m_folder / "config" / "raceman" / "benchmark.xml");
    race << RaceFile();
    return bool(race);
}

PeerRun PeerRacer::Race(int cpu) const
{
    PeerRun run;
    run.available = m_available;
    if (!m_available) {
        run.failure = "not installed";
        return run;
    }
    std::error_code error;
    fs::remove_all(m_folder / "results", error);
    fs::create_directories(m_folder / "results", error);
    const char* oldPath = std::getenv("LD_LIBRARY_PATH");
    ChildEnvironment env{{"LD_LIBRARY_PATH", (kLibraries / "lib").string() +
                                                 (oldPath && *oldPath ? std::string(":") + oldPath : "")}};
    const ChildResult finished =
        RunProgram({kProgram.string(), "-l", m_folder.string(), "-L", kLibraries.string(), "-D", kData.string(), "-r",
                  (m_folder / "config" / "raceman" / "benchmark.xml").string()},
                 env, kData, cpu, 600, true);
    run.wallSeconds = finished.wallSeconds;
    run.peakKiB = finished.peakKiB;
    run.raced = finished.exited && finished.code == 0 && ReadSimulatedTime(finished.log, run.simulatedSeconds);
    if (!run.raced)
        run.failure = finished.exited ? "exit " + std::to_string(finished.code) + ", no race time" : "killed";
    return run;
}
