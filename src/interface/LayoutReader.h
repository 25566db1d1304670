#pragma once
// Reading the text files of the interface (".int" layouts and ".fnt" font
// tables): the lines of one file with their line numbers, so that every
// report names the file and the line; and the shape every layout data line
// shares, a name, one blank, then values separated by commas.
#include <string>
#include <vector>

#include "core/TextReader.h"

class CPLayoutReader
{
public:
    // The bytes are not copied and must outlive the reader; fileName is
    // only used in reports.
    CPLayoutReader(const char* text, size_t length, const std::string& fileName);

    // The next non-empty, comment-free, trimmed line; false at the end.
    bool NextLine(std::string& line);
    // The number (from 1) of the line NextLine handed out last.
    int GetLineNumber() const { return m_lineNumber; }
    const std::string& GetFileName() const { return m_fileName; }
    // One line in the message log: the file, the line just read, the problem.
    void Report(const std::string& problem) const;

private:
    CPTextReader m_reader;
    std::string m_fileName;
    bool m_endsWithLineFeed;
    int m_lineNumber = 0;
};

// A layout data line: the name, a blank, then the values. The line is split
// at the first blanks (double quotes keep a blank inside a name or value),
// and the values at commas (double quotes keep a blank; the quotes are used
// up by the first split, so a comma always separates).
struct LayoutLine
{
    std::string name;
    std::vector<std::string> values;

    explicit LayoutLine(const std::string& line);

    size_t Count() const { return values.size(); }
    // The value at the index, or "" past the end.
    const std::string& Text(size_t index) const;
    // The value as a number (the C library's conversions); 0 past the end.
    float Number(size_t index) const;
    int Integer(size_t index) const;
    // True when each of the first count values is there and reads as a number.
    bool HasNumbers(size_t first, size_t count) const;
};

// Moves a position of the 1024 by 768 reference screen by a layout word
// ("center", "lu", "ld", "ru", "rd", "cd", "cu") for the current screen
// size; any other word leaves it alone.
void ApplyLayoutWord(const std::string& word, float& x, float& y);
