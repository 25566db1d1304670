#pragma once
// Lists the names matching a file pattern such as "Data\Saves\*.sav", one by
// one. The folder part goes through the path resolver; names are matched
// regardless of letter case and come without their folder.
#include "platform/system/FileSearch.h"
#include "platform/system/Result.h"

#include <string>
#include <vector>

class CPFileFinder
{
public:
    explicit CPFileFinder(const std::string& pattern);
    virtual ~CPFileFinder();

    // Starts the search: S_OK with the first match current, or E_FAIL when
    // nothing matches.
    HRESULT FindFirst();
    // Moves to the next match; false when there is none.
    bool FindNext();

    // The current match: its name and its record (attributes include
    // FILE_ATTRIBUTE_DIRECTORY for a folder).
    const std::string& GetName() const;
    const FindData& GetFindData() const;
    const std::string& GetPattern() const;

private:
    std::string m_pattern;
    std::vector<FindData> m_matches;
    size_t m_index = 0;
    FindData m_current;
    std::string m_name;
};
