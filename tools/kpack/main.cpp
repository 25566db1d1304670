// kpack: makes, lists and unpacks the game's pack archives, and scrambles
// loose files with the game's key.
//   kpack pack <folder> <out game<N>.dat>
//   kpack list <archive>
//   kpack extract <archive> <outdir>
//   kpack scramble <in> <out>
//   kpack unscramble <in> <out>
#include "core/ArchiveBuilder.h"
#include "core/Scramble.h"
#include "platform/system/FileIO.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: kpack pack <folder> <out game<N>.dat>\n"
                 "       kpack list <archive>\n"
                 "       kpack extract <archive> <outdir>\n"
                 "       kpack scramble <in> <out>\n"
                 "       kpack unscramble <in> <out>\n");
    return 2;
}

int Fail(const char* command, const std::string& error)
{
    std::fprintf(stderr, "kpack %s: %s\n", command, error.empty() ? "failed" : error.c_str());
    return 1;
}

int Transform(const char* command, const std::string& in, const std::string& out, bool scramble)
{
    std::vector<char> bytes;
    std::string error;
    if (FAILED(ReadWholeFile(in, bytes, &error)))
        return Fail(command, error);
    if (scramble)
        ScrambleBuffer(bytes);
    else
        UnscrambleBuffer(bytes);
    if (FAILED(WriteFileAtomically(out, bytes.data(), bytes.size(), &error)))
        return Fail(command, error);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    std::string error;
    if (command == "pack" && argc == 4) {
        if (FAILED(PackFolder(argv[2], argv[3], "", &error)))
            return Fail("pack", error);
        return 0;
    }
    if (command == "list" && argc == 3) {
        std::vector<ArchiveEntry> entries;
        if (FAILED(ListArchive(argv[2], entries, &error)))
            return Fail("list", error);
        for (const ArchiveEntry& entry : entries)
            std::printf("%10d %10" PRId64 " %s\n", entry.size, entry.offset, entry.path.c_str());
        return 0;
    }
    if (command == "extract" && argc == 4) {
        if (FAILED(ExtractArchive(argv[2], argv[3], &error)))
            return Fail("extract", error);
        return 0;
    }
    if (command == "scramble" && argc == 4)
        return Transform("scramble", argv[2], argv[3], true);
    if (command == "unscramble" && argc == 4)
        return Transform("unscramble", argv[2], argv[3], false);
    return Usage();
}
