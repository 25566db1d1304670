#pragma once
// The writing side of the pack archives (layout in core/Archives.h): builds
// an archive from files in memory or from a folder, lists one and extracts
// one. Used by the packer tool and by tests.
#include "core/Archives.h"
#include "platform/system/Result.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CPArchiveBuilder
{
public:
    // rootName: the name of the root folder, the first component of every
    // path in the archive ("Data" for archives the game reads).
    explicit CPArchiveBuilder(const std::string& rootName = "Data");

    // Adds (or replaces) a file; path is relative to the root folder, with
    // "\" or "/" separators ("Textures\road.tga"). Adding a folder makes it
    // appear even when empty. False for an empty path, an empty, "." or ".."
    // component, or a path that runs through a file.
    bool AddFile(const std::string& path, const void* bytes, size_t size);
    bool AddFile(const std::string& path, const std::string& bytes);
    bool AddFolder(const std::string& path);

    // The whole archive. Children are written in name order, so the same
    // content always gives the same bytes. E_FAIL when it would not fit the
    // 32-bit fields.
    HRESULT Build(std::vector<uint8_t>& out) const;
    // Builds and writes the archive (a real path) atomically.
    HRESULT Save(const std::string& realPath, std::string* error = nullptr) const;

private:
    struct Node
    {
        bool folder = true;
        std::vector<uint8_t> bytes;
        std::map<std::string, std::unique_ptr<Node>> children;
    };
    Node* Walk(const std::string& path, bool lastIsFile);

    std::string m_rootName;
    Node m_root;
};

// Packs a folder (a real path) and everything below it into an archive whose
// root folder has the folder's own name (or rootName when given). Only
// regular files and folders are packed.
HRESULT PackFolder(const std::string& folder, const std::string& archivePath, const std::string& rootName = "",
                   std::string* error = nullptr);

// Lists the files of an archive (a real path), checked as when mounting.
HRESULT ListArchive(const std::string& archivePath, std::vector<ArchiveEntry>& entries,
                    std::string* error = nullptr);

// Reads one listed file of an archive, unscrambled.
HRESULT ReadArchivedFile(const std::string& archivePath, const ArchiveEntry& entry, std::vector<char>& out,
                         std::string* error = nullptr);

// Extracts every file into outFolder (a real path), "\" becoming folders.
// Stored names that would leave outFolder ("..", "/" or empty components)
// make the extraction fail before anything is written.
HRESULT ExtractArchive(const std::string& archivePath, const std::string& outFolder, std::string* error = nullptr);
