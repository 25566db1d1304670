#pragma once
// Reads one data file whole into memory: a loose file in the game folder
// first, otherwise the copy in the mounted pack archives (lowest number wins).
// A relative path never leads out of the game folder: a loose file reached
// through a link or ".." that leads outside is refused (and logged), and only
// regular files are read (a named pipe there cannot stop the game).
// Sequential reads are bounds-checked: reading past the end yields zeros and
// sets a sticky overrun flag that loaders test after parsing.
#include "platform/system/Result.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CPFileReader
{
public:
    // path: a game path such as "Data\Scripts\list.dat" (any letter case,
    // "\" or "/"); it is kept lower-cased. scrambled: unscramble a loose
    // file after loading (archived files are always unscrambled).
    explicit CPFileReader(const std::string& path, bool scrambled = false);
    virtual ~CPFileReader();

    // Loads the file: S_OK, or E_FAIL with an empty buffer (missing file,
    // read error). Resets the cursor and the overrun flag. A file larger
    // than largest bytes is not read: E_OUTOFMEMORY, with an empty buffer.
    HRESULT Load(size_t largest = SIZE_MAX);
    // Takes the bytes as if they had been loaded from the path (tests, fuzz
    // targets and callers that already hold a file's bytes). Resets the
    // cursor and the overrun flag.
    void LoadFromMemory(const void* data, size_t size);

    // The loaded bytes (never null; not terminated) and their number.
    const char* GetData() const;
    int GetDataSize() const;

    // Copies n bytes at the cursor into destination and advances. What lies
    // past the end is zero-filled and sets the overrun flag; the cursor stops
    // at the end. n <= 0 does nothing.
    void Read(void* destination, int n);
    // Little-endian int32 / IEEE single; 0 when fewer than 4 bytes remain
    // (the cursor then moves to the end and the overrun flag is set).
    int32_t ReadInt();
    float ReadFloat();
    // An int32 length n, then n bytes; returns the text up to the first zero
    // byte among them (all n are consumed). n < 0 or n larger than what
    // remains gives "", moves the cursor to the end and sets the overrun flag.
    std::string ReadString();

    // True when the cursor has reached the data size.
    bool IsAtEnd() const;
    // True once any read went past the end (cleared only by Load).
    bool HasOverrun() const;

    int GetPosition() const;
    int GetRemaining() const;
    // Moves the cursor; a position outside 0..size goes to the end and sets
    // the overrun flag.
    void SetPosition(int position);

    // The lower-cased path given to the constructor.
    const std::string& GetPath() const;

private:
    std::vector<char> m_data;
    std::string m_path;
    std::string m_givenPath;
    bool m_scrambled;
    int m_cursor = 0;
    bool m_overrun = false;
};
