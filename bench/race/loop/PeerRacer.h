#pragma once
// The peer racer beside ours: TORCS (Debian's torcs package), a race of
// twelve of its robots on one of its road tracks, run in its results-only
// mode (no window, no sound: the race is simulated as fast as it goes and
// its results written) from a race file and a settings folder of the
// benchmark's own in the temporary folder. Its figure is the simulated
// time it reports at the end over the whole process's wall time, start to
// end, as ours is measured.
#include <filesystem>
#include <string>

struct PeerRun {
    bool available = false; // the package is installed
    bool raced = false;     // it ran to the end and said its race time
    double simulatedSeconds = 0.0;
    double wallSeconds = 0.0;
    long peakKiB = 0;
    std::string failure; // why it did not race, when it did not

    double SimulatedPerWall() const { return raced && wallSeconds > 0 ? simulatedSeconds / wallSeconds : 0.0; }
};

class PeerRacer
{
public:
    static constexpr int kRobots = 12;
    static constexpr const char* kTrack = "forza";
    static constexpr const char* kCategory = "road";
    static constexpr int kLaps = 1;

    // Finds the installed program and writes the settings folder.
    PeerRacer();
    ~PeerRacer();
    PeerRacer(const PeerRacer&) = delete;
    PeerRacer& operator=(const PeerRacer&) = delete;

    bool IsAvailable() const { return m_available; }
    // "TORCS 1.3.7" or the like, from the package; "TORCS" when unknown.
    const std::string& GetName() const { return m_name; }
    // One race, start to end, pinned to the processor.
    PeerRun Race(int cpu) const;

private:
    bool WriteSettings();

    bool m_available = false;
    std::string m_name = "TORCS";
    std::filesystem::path m_folder;
};
