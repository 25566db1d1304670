#pragma once
// The lines of one sky text file (settings, weather, cloud layer, cloud
// set), read the way every sky file is read: empty lines and comment lines
// are skipped, each line is split at single blanks (double quotes keep a
// name with blanks whole), and its first token is a label that is never
// looked at. Values are taken in order; a value that is missing or does not
// parse reads as 0, and once the lines run out every further line reads as
// empty.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/math/Math3D.h"

// One line's values, the label already dropped.
class CPSkyLine
{
public:
    CPSkyLine() = default;
    explicit CPSkyLine(std::vector<std::string> values) : m_values(std::move(values)) {}

    // The value at index as the C library's atoi and atof read it (leading
    // number, else 0); an integer beyond int32 saturates.
    int32_t Int(size_t index = 0) const;
    float Float(size_t index = 0) const;
    // x, y, z (or red, green, blue) from the first three values.
    VECTOR3 Vector() const { return VECTOR3(Float(0), Float(1), Float(2)); }
    // The value as written; "" when absent.
    const std::string& Text(size_t index = 0) const;
    size_t Count() const { return m_values.size(); }

private:
    std::vector<std::string> m_values;
};

class CPSkyText
{
public:
    // Splits bytes held in memory.
    void LoadFromMemory(const char* data, size_t size);

    // The next line; an empty one once the file is used up.
    CPSkyLine Next();
    // True when no line is left, so a record that would start here can only
    // read zeros.
    bool AtEnd() const { return m_next >= m_lines.size(); }
    size_t LineCount() const { return m_lines.size(); }

private:
    std::vector<std::vector<std::string>> m_lines;
    size_t m_next = 0;
};

// What kind of sky file is asked for (a source in memory serves by kind).
enum class SkyFileKind { Settings, Weather, Layer, Set };

// Where the sky's text files come from. The default reads
// "Data\Clouds\<name>" through the file reader (loose file, then archives).
class CPSkyFiles
{
public:
    virtual ~CPSkyFiles() = default;
    // False (and text empty) when the file cannot be read.
    virtual bool Open(SkyFileKind kind, const std::string& name, CPSkyText& text) const;
};

// The data folder's source, shared by every sky that is given none.
const CPSkyFiles& GetDataSkyFiles();
