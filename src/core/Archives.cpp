#include "core/Archives.h"

#include "core/FileFinder.h"
#include "core/MessageLog.h"
#include "core/Scramble.h"
#include "platform/system/FileIO.h"
#include "platform/system/PathResolver.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

std::vector<CPPackArchive> g_archives;

int32_t DecodeInt(const char* bytes)
{
    uint32_t value = static_cast<uint32_t>(static_cast<uint8_t>(bytes[0])) |
                     static_cast<uint32_t>(static_cast<uint8_t>(bytes[1])) << 8 |
                     static_cast<uint32_t>(static_cast<uint8_t>(bytes[2])) << 16 |
                     static_cast<uint32_t>(static_cast<uint8_t>(bytes[3])) << 24;
    return static_cast<int32_t>(value);
}

// Walks the directory; any field that does not fit stops the walk.
class DirectoryParser
{
public:
    DirectoryParser(const char* data, size_t length, int64_t fileSize, std::vector<ArchiveEntry>& entries)
        : m_data(data), m_length(length), m_dataStart(8 + static_cast<int64_t>(length)), m_fileSize(fileSize),
          m_entries(entries)
    {
    }

    bool ParseEntry(const std::string& prefix, int depth)
    {
        if (depth > ARCHIVE_MAX_DEPTH)
            return Fail("folders nested too deeply");
        int32_t nameLength = 0;
        if (!ReadInt(&nameLength))
            return false;
        if (nameLength < 0 || static_cast<size_t>(nameLength) > Remaining())
            return Fail("name length past the end of the directory");
        std::string name(m_data + m_pos, static_cast<size_t>(nameLength));
        m_pos += static_cast<size_t>(nameLength);
        int32_t offset = 0, size = 0, children = 0;
        if (!ReadInt(&offset) || !ReadInt(&size) || !ReadInt(&children))
            return false;
        if (offset < 0) {
            // Each child needs at least its four int32 fields.
            if (children < 0 || static_cast<size_t>(children) > Remaining() / 16)
                return Fail("child count past the end of the directory");
            std::string childPrefix = prefix + name + "\\";
            for (int32_t i = 0; i < children; ++i) {
                if (!ParseEntry(childPrefix, depth + 1))
                    return false;
            }
            return true;
        }
        if (size < 0)
            return Fail("negative file size");
        int64_t start = m_dataStart + offset;
        if (start > m_fileSize || size > m_fileSize - start)
            return Fail("file data past the end of the archive");
        m_entries.push_back(ArchiveEntry{prefix + name, start, size});
        return true;
    }

    const std::string& GetError() const { return m_error; }

private:
    size_t Remaining() const { return m_length - m_pos; }

    bool ReadInt(int32_t* value)
    {
        if (Remaining() < 4)
            return Fail("entry past the end of the directory");
        *value = DecodeInt(m_data + m_pos);
        m_pos += 4;
        return true;
    }

    bool Fail(const char* reason)
    {
        m_error = reason;
        return false;
    }

    const char* m_data;
    size_t m_length;
    size_t m_pos = 0;
    int64_t m_dataStart;
    int64_t m_fileSize;
    std::vector<ArchiveEntry>& m_entries;
    std::string m_error;
};

HRESULT Reject(std::vector<ArchiveEntry>& entries, std::string* error, const std::string& reason)
{
    entries.clear();
    if (error)
        *error = reason;
    return E_FAIL;
}

HRESULT MountOne(const std::string& name, int number)
{
    CPPackArchive archive;
    archive.number = number;
    archive.path = "Data\\" + name;
    std::string real;
    if (!ResolveExistingPath(archive.path, &real)) {
        GetMessageLog()->Print(1, "Cannot open the archive %s\n", archive.path.c_str());
        return E_FAIL;
    }
    std::vector<ArchiveEntry> entries;
    std::string error;
    if (FAILED(ReadArchiveDirectory(real, entries, &error))) {
        GetMessageLog()->Print(1, "Archive %s ignored: %s\n", archive.path.c_str(), error.c_str());
        return E_FAIL;
    }
    archive.index.reserve(entries.size());
    for (const ArchiveEntry& entry : entries)
        archive.index[ArchiveKey(entry.path)] = ArchiveLocation{entry.offset, entry.size}; // later wins
    g_archives.push_back(std::move(archive));
    return S_OK;
}

} // namespace

bool IsArchiveName(const std::string& name, int* number)
{
    if (name.size() < 7 || name.compare(0, 4, "game") != 0 || name.compare(name.size() - 3, 3, "dat") != 0)
        return false;
    // The number sits between "game" and the last four characters; an empty
    // span (as in "gamedat" or "game.dat") counts as 0.
    std::string span = name.size() > 8 ? name.substr(4, name.size() - 8) : std::string();
    errno = 0;
    long value = std::strtol(span.c_str(), nullptr, 10);
    if (value > INT_MAX)
        value = INT_MAX;
    if (value < INT_MIN)
        value = INT_MIN;
    if (number)
        *number = static_cast<int>(value);
    return true;
}

std::string ArchiveKey(const std::string& gamePath)
{
    std::string key = gamePath;
    for (char& c : key) {
        if (c == '/')
            c = '\\';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

HRESULT ParseArchiveDirectory(const char* directory, size_t length, int64_t fileSize,
                              std::vector<ArchiveEntry>& entries, std::string* error)
{
    entries.clear();
    DirectoryParser parser(directory, length, fileSize, entries);
    if (!parser.ParseEntry(std::string(), 0))
        return Reject(entries, error, parser.GetError());
    return S_OK;
}

HRESULT ReadArchiveDirectory(const std::string& realPath, std::vector<ArchiveEntry>& entries, std::string* error)
{
    entries.clear();
    int64_t fileSize = GetRegularFileSize(realPath);
    if (fileSize < 8)
        return Reject(entries, error, fileSize < 0 ? "cannot read the file" : "too short for a header");
    std::vector<char> header;
    std::string ioError;
    if (FAILED(ReadFileRange(realPath, 0, 8, header, &ioError)))
        return Reject(entries, error, ioError);
    if (static_cast<uint32_t>(DecodeInt(header.data())) != ARCHIVE_MAGIC)
        return Reject(entries, error, "wrong magic");
    int32_t length = DecodeInt(header.data() + 4);
    if (length < 0 || length > fileSize - 8)
        return Reject(entries, error, "directory length past the end of the file");
    std::vector<char> directory;
    if (FAILED(ReadFileRange(realPath, 8, length, directory, &ioError)))
        return Reject(entries, error, ioError);
    UnscrambleBuffer(directory);
    return ParseArchiveDirectory(directory.data(), directory.size(), fileSize, entries, error);
}

HRESULT MountArchives()
{
    UnmountArchives();
    CPFileFinder finder("data\\*.*");
    if (FAILED(finder.FindFirst()))
        return S_OK;
    HRESULT result = S_OK;
    do {
        if (finder.GetFindData().attributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        int number = 0;
        if (!IsArchiveName(finder.GetName(), &number))
            continue;
        if (FAILED(MountOne(finder.GetName(), number)))
            result = E_FAIL;
    } while (finder.FindNext());
    std::stable_sort(g_archives.begin(), g_archives.end(),
                     [](const CPPackArchive& a, const CPPackArchive& b) { return a.number < b.number; });
    return result;
}

void UnmountArchives() { g_archives.clear(); }

const std::vector<CPPackArchive>& GetMountedArchives() { return g_archives; }

HRESULT LoadFromArchives(const std::string& gamePath, std::vector<char>& out, size_t largest)
{
    out.clear();
    const std::string key = ArchiveKey(gamePath);
    for (const CPPackArchive& archive : g_archives) {
        auto found = archive.index.find(key);
        if (found == archive.index.end())
            continue;
        if (static_cast<size_t>(found->second.size) > largest)
            return E_OUTOFMEMORY;
        // A later archive holding the same file can still deliver it.
        std::string real, error;
        if (!ResolveExistingPath(archive.path, &real)) {
            GetMessageLog()->Print(1, "Cannot open the archive %s\n", archive.path.c_str());
            continue;
        }
        if (FAILED(ReadGameFileRange(real, found->second.offset, found->second.size, out, &error))) {
            GetMessageLog()->Print(1, "Cannot read %s from %s: %s\n", gamePath.c_str(), archive.path.c_str(),
                                   error.c_str());
            out.clear();
            continue;
        }
        UnscrambleBuffer(out);
        return S_OK;
    }
    return E_FAIL;
}
