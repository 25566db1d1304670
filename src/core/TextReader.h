#pragma once
// Hands out the non-empty, comment-free lines of a text buffer held in
// memory. Comments always take whole lines: a line containing "//" anywhere
// is dropped (data before the marker too), and so is every line from one
// containing "/*" through the one containing "*/". A line written in square
// brackets is a section line; it is returned without its brackets.
#include <cstddef>
#include <string>

class CPTextReader
{
public:
    // The bytes are not copied and must outlive the reader.
    CPTextReader(const char* text, size_t length);
    virtual ~CPTextReader() = default;

    // The next non-empty line, trimmed. False when no further non-empty line
    // exists; also false for a section line "[]" (empty once its brackets are
    // gone), after which reading can go on: IsAtEnd tells the two apart.
    bool ReadLine(std::string& out);
    // 1 when the last line returned was an ordinary line, 0 for a section line.
    int IsPlainLine() const { return m_plainLine; }
    // True once every byte has been read.
    bool IsAtEnd() const { return m_position >= m_length; }
    // Line feeds read so far (the number of the line being handed out, less one).
    int GetLineFeedCount() const { return m_lineFeeds; }

private:
    void CollectRawLine();

    const char* m_text;
    size_t m_length;
    size_t m_position = 0;
    std::string m_line;
    int m_lineFeeds = 0;
    bool m_inBlockComment = false;
    int m_plainLine = 1;
};
