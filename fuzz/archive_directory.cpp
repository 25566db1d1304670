// Fuzz target: an archive's directory once unscrambled. The first eight
// bytes give the archive's file size (little-endian); the rest is the
// directory. Every listed file lies inside that size.
#include "FuzzSupport.h"

#include <cstring>

#include "core/Archives.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    int64_t fileSize = 0;
    std::memcpy(&fileSize, data, 8);
    std::vector<ArchiveEntry> entries;
    std::string error;
    if (SUCCEEDED(ParseArchiveDirectory(reinterpret_cast<const char*>(data + 8), size - 8, fileSize, entries,
                                        &error))) {
        for (const ArchiveEntry& entry : entries) {
            FUZZ_CHECK(entry.offset >= 0 && entry.size >= 0);
            FUZZ_CHECK(entry.offset + int64_t(entry.size) <= fileSize);
        }
    } else {
        FUZZ_CHECK(entries.empty() && !error.empty());
    }
    return 0;
}
