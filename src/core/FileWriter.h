#pragma once
// Collects bytes in memory and writes them as one file in one piece,
// optionally scrambled. Save writes "<name>.tmp" beside the target, checks
// every call and renames it over the target, so a failed save leaves the old
// file exactly as it was. A relative path never leads out of the game folder
// (a link or ".." that would is refused), and a link at the target's name is
// refused rather than replaced.
#include "platform/system/Result.h"

#include <cstdint>
#include <string>
#include <vector>

class CPFileWriter
{
public:
    // path: a game path such as "Data\scores.dat" (any letter case, "\" or
    // "/"); existing folders are matched regardless of case, a new file keeps
    // the given case. scrambled: scramble the file as it is written.
    explicit CPFileWriter(const std::string& path, bool scrambled = false);
    virtual ~CPFileWriter();

    // Appends n bytes (n <= 0 or a null pointer appends nothing).
    void Write(const void* bytes, int n);
    // Appends 4 little-endian bytes.
    void WriteInt(int32_t value);
    void WriteFloat(float value);
    // Appends the int32 length and the bytes, no terminator.
    void WriteString(const std::string& text);

    // Writes the collected bytes: S_OK or E_FAIL (reported to the message
    // log). The collected bytes stay unchanged, so saving twice writes the
    // same file twice.
    HRESULT Save();

    const std::vector<uint8_t>& GetBytes() const;
    const std::string& GetPath() const;

private:
    std::vector<uint8_t> m_bytes;
    std::string m_path;
    bool m_scrambled;
};
