#include "core/ArchiveBuilder.h"

#include "core/Scramble.h"
#include "platform/system/FileIO.h"

#include <climits>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> SplitPath(const std::string& path)
{
    std::vector<std::string> parts;
    std::string current;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.push_back(current);
    return parts;
}

bool IsSafeComponent(const std::string& part) { return !part.empty() && part != "." && part != ".."; }

void AppendInt(std::vector<uint8_t>& out, int32_t value)
{
    uint32_t bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

void SetError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

} // namespace

CPArchiveBuilder::CPArchiveBuilder(const std::string& rootName) : m_rootName(rootName) {}

CPArchiveBuilder::Node* CPArchiveBuilder::Walk(const std::string& path, bool lastIsFile)
{
    std::vector<std::string> parts = SplitPath(path);
    for (const std::string& part : parts) {
        if (!IsSafeComponent(part))
            return nullptr;
    }
    Node* node = &m_root;
    for (size_t i = 0; i < parts.size(); ++i) {
        bool last = i + 1 == parts.size();
        std::unique_ptr<Node>& child = node->children[parts[i]];
        if (!child) {
            child = std::make_unique<Node>();
            child->folder = !(last && lastIsFile);
        } else if (child->folder != !(last && lastIsFile)) {
            return nullptr; // a file where a folder is wanted, or the reverse
        }
        node = child.get();
    }
    return node;
}

bool CPArchiveBuilder::AddFile(const std::string& path, const void* bytes, size_t size)
{
    Node* node = Walk(path, true);
    if (!node)
        return false;
    const auto* begin = static_cast<const uint8_t*>(bytes);
    node->bytes.assign(begin, begin + (bytes ? size : 0));
    return true;
}

bool CPArchiveBuilder::AddFile(const std::string& path, const std::string& bytes)
{
    return AddFile(path, bytes.data(), bytes.size());
}

bool CPArchiveBuilder::AddFolder(const std::string& path) { return Walk(path, false) != nullptr; }

HRESULT CPArchiveBuilder::Build(std::vector<uint8_t>& out) const
{
    out.clear();
    std::vector<uint8_t> directory;
    std::vector<uint8_t> data;
    bool tooLarge = false;

    // Depth first, each file's data appended as its entry is written.
    auto writeEntry = [&](auto&& self, const std::string& name, const Node& node) -> void {
        AppendInt(directory, static_cast<int32_t>(name.size()));
        directory.insert(directory.end(), name.begin(), name.end());
        if (node.folder) {
            AppendInt(directory, -1);
            AppendInt(directory, 0);
            AppendInt(directory, static_cast<int32_t>(node.children.size()));
            for (const auto& [childName, child] : node.children)
                self(self, childName, *child);
            return;
        }
        if (data.size() > static_cast<size_t>(INT_MAX) || node.bytes.size() > static_cast<size_t>(INT_MAX)) {
            tooLarge = true;
            return;
        }
        AppendInt(directory, static_cast<int32_t>(data.size()));
        AppendInt(directory, static_cast<int32_t>(node.bytes.size()));
        AppendInt(directory, 0);
        size_t start = data.size();
        data.insert(data.end(), node.bytes.begin(), node.bytes.end());
        ScrambleBuffer(data.data() + start, node.bytes.size());
    };
    writeEntry(writeEntry, m_rootName, m_root);
    if (tooLarge || directory.size() > static_cast<size_t>(INT_MAX) ||
        directory.size() + data.size() > static_cast<size_t>(INT_MAX))
        return E_FAIL;

    ScrambleBuffer(directory);
    out.reserve(8 + directory.size() + data.size());
    AppendInt(out, static_cast<int32_t>(ARCHIVE_MAGIC));
    AppendInt(out, static_cast<int32_t>(directory.size()));
    out.insert(out.end(), directory.begin(), directory.end());
    out.insert(out.end(), data.begin(), data.end());
    return S_OK;
}

HRESULT CPArchiveBuilder::Save(const std::string& realPath, std::string* error) const
{
    std::vector<uint8_t> bytes;
    if (FAILED(Build(bytes))) {
        SetError(error, "the archive would exceed 2 GB");
        return E_FAIL;
    }
    return WriteFileAtomically(realPath, bytes.data(), bytes.size(), error);
}

HRESULT PackFolder(const std::string& folder, const std::string& archivePath, const std::string& rootName,
                   std::string* error)
{
    std::error_code ec;
    fs::path base(folder);
    if (!fs::is_directory(base, ec)) {
        SetError(error, folder + " is not a folder");
        return E_FAIL;
    }
    std::string name = rootName;
    if (name.empty()) {
        fs::path canonical = fs::weakly_canonical(base, ec);
        name = (ec ? base : canonical).filename().string();
    }
    if (name.empty()) {
        SetError(error, "the folder has no name to use as the root");
        return E_FAIL;
    }
    CPArchiveBuilder builder(name);
    fs::recursive_directory_iterator it(base, ec), end;
    if (ec) {
        SetError(error, "cannot list " + folder + ": " + ec.message());
        return E_FAIL;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) {
            SetError(error, "cannot list " + folder + ": " + ec.message());
            return E_FAIL;
        }
        std::string relative = fs::relative(it->path(), base, ec).generic_string();
        if (ec) {
            SetError(error, "cannot list " + folder + ": " + ec.message());
            return E_FAIL;
        }
        if (it->is_directory(ec)) {
            builder.AddFolder(relative);
        } else if (it->is_regular_file(ec)) {
            std::vector<char> bytes;
            if (FAILED(ReadWholeFile(it->path().string(), bytes, error)))
                return E_FAIL;
            if (!builder.AddFile(relative, bytes.data(), bytes.size())) {
                SetError(error, "cannot pack " + relative);
                return E_FAIL;
            }
        }
    }
    return builder.Save(archivePath, error);
}

HRESULT ListArchive(const std::string& archivePath, std::vector<ArchiveEntry>& entries, std::string* error)
{
    return ReadArchiveDirectory(archivePath, entries, error);
}

HRESULT ReadArchivedFile(const std::string& archivePath, const ArchiveEntry& entry, std::vector<char>& out,
                         std::string* error)
{
    if (FAILED(ReadFileRange(archivePath, entry.offset, entry.size, out, error)))
        return E_FAIL;
    UnscrambleBuffer(out);
    return S_OK;
}

HRESULT ExtractArchive(const std::string& archivePath, const std::string& outFolder, std::string* error)
{
    std::vector<ArchiveEntry> entries;
    if (FAILED(ListArchive(archivePath, entries, error)))
        return E_FAIL;
    for (const ArchiveEntry& entry : entries) {
        for (const std::string& part : SplitPath(entry.path)) {
            if (!IsSafeComponent(part)) {
                SetError(error, "unsafe stored name " + entry.path);
                return E_FAIL;
            }
        }
    }
    for (const ArchiveEntry& entry : entries) {
        std::vector<char> bytes;
        if (FAILED(ReadArchivedFile(archivePath, entry, bytes, error)))
            return E_FAIL;
        fs::path target = fs::path(outFolder);
        for (const std::string& part : SplitPath(entry.path))
            target /= part;
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        if (ec) {
            SetError(error, "cannot create " + target.parent_path().string() + ": " + ec.message());
            return E_FAIL;
        }
        if (FAILED(WriteFileAtomically(target.string(), bytes.data(), bytes.size(), error)))
            return E_FAIL;
    }
    return S_OK;
}
