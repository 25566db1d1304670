#pragma once
// The game's data: the text table now; the shop catalogue, profile, records
// and save slots join it as the race subsystem grows.
#include <string>
#include <unordered_map>

class CPGameData
{
public:
    CPGameData();
    virtual ~CPGameData();

    // Reads "Data\strings.txt" (lines of key "~" text). A file that cannot be
    // read leaves the table as it was.
    void LoadStrings();
    // The text under the key; a missing key is added with an empty text.
    const std::string& GetString(const std::string& key);
    size_t GetStringCount() const { return m_strings.size(); }

private:
    std::unordered_map<std::string, std::string> m_strings;
};

CPGameData* GetGameData();
