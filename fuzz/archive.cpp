// Fuzz target: a pack archive "Data\game1.dat" as the game mounts it, and
// every file its directory lists, read back through the archive reader.
#include "FuzzSupport.h"

#include <sys/stat.h>

#include "core/Archives.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMuteMessageLog();
    FuzzEnterGameFolder();
    static const int made = ::mkdir("Data", 0755);
    (void)made;
    FuzzWriteFile("Data/game1.dat", data, size);
    std::vector<ArchiveEntry> entries;
    if (SUCCEEDED(ReadArchiveDirectory("Data/game1.dat", entries))) {
        for (const ArchiveEntry& entry : entries) {
            FUZZ_CHECK(entry.offset >= 0 && entry.size >= 0);
            FUZZ_CHECK(uint64_t(entry.offset) + uint64_t(entry.size) <= size);
        }
    } else {
        FUZZ_CHECK(entries.empty());
    }
    MountArchives();
    for (const ArchiveEntry& entry : entries) {
        std::vector<char> bytes;
        if (SUCCEEDED(LoadFromArchives(entry.path, bytes)))
            FUZZ_CHECK(bytes.size() <= size);
    }
    UnmountArchives();
    return 0;
}
