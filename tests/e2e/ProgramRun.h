#pragma once
// Runs the program once in a private copy of the game folder and collects
// what it said and wrote.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

struct ProgramResult
{
    int exitCode = -1;
    std::string log;  // standard error: the message log's sink
    std::string out;  // standard output
    // The program's largest resident set over its run (0 when it was not
    // reaped normally). Under the sanitizers this includes their shadow.
    uint64_t peakResidentBytes = 0;
    bool Said(const std::string& text) const { return log.find(text) != std::string::npos; }
    // Position of the first occurrence in the log, or npos.
    size_t Where(const std::string& text) const { return log.find(text); }
    // The first byte outside ASCII in the log and the output (counted on
    // from the log into the output), or npos when there is none.
    size_t FirstNonAscii() const
    {
        const std::string said = log + out;
        for (size_t i = 0; i < said.size(); ++i)
            if (static_cast<unsigned char>(said[i]) >= 0x80)
                return i;
        return std::string::npos;
    }
    // The first text that the log lacks after the texts before it, or ""
    // when they all stand there in this order.
    std::string FirstMissingInOrder(std::span<const char* const> texts) const
    {
        size_t last = 0;
        for (const char* text : texts) {
            last = log.find(text, last);
            if (last == std::string::npos)
                return text;
        }
        return "";
    }
};

class GameFolder
{
public:
    GameFolder();
    ~GameFolder();
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    void Write(const std::string& relative, const std::string& text);
    std::string Read(const std::string& relative) const;
    bool Exists(const std::string& relative) const;
    void Remove(const std::string& relative);
    // The config.cfg line of the key becomes "key = value" (added when the
    // file has none).
    void SetConfig(const std::string& key, const std::string& value);

    // Runs the program with the extra environment; kills it after timeoutSeconds.
    ProgramResult Run(const std::map<std::string, std::string>& env = {}, int timeoutSeconds = 60);
    // Run in two halves, so that runs in several folders can overlap: Start
    // returns at once, Finish waits for the end (or the timeout) of the run
    // Start began.
    void Start(const std::map<std::string, std::string>& env = {}, int timeoutSeconds = 60);
    ProgramResult Finish();

private:
    std::filesystem::path m_path;
    int m_pid = -1;
    std::chrono::steady_clock::time_point m_deadline;
};
