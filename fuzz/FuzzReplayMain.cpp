// The replay program of a fuzz target, for the test build (g++ with the
// sanitizers). It runs the target's entry over every file of the folders and
// files named on the command line, and over the variants a short fuzzing run
// tries first: every truncation and every single flipped byte of each file.
// Each input is passed in a heap block of exactly its size, so a read past
// its end is caught by AddressSanitizer.
//
//   fuzz_replay_<name> [--exact] FILE_OR_FOLDER...
//   --exact: only the files as they are (to reproduce one finding).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{

using Bytes = std::vector<uint8_t>;

// Above this size only this many evenly spaced truncations and flips are
// tried, so one large seed cannot make the replay slow.
constexpr size_t kMaxVariantsPerKind = 2048;

void RunExact(const uint8_t* data, size_t size)
{
    std::unique_ptr<uint8_t[]> exact(new uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(exact.get(), data, size);
    LLVMFuzzerTestOneInput(exact.get(), size);
}

size_t RunVariants(const Bytes& bytes)
{
    const size_t step = std::max<size_t>(1, bytes.size() / kMaxVariantsPerKind);
    size_t runs = 0;
    for (size_t length = 0; length < bytes.size(); length += step, ++runs)
        RunExact(bytes.data(), length);
    Bytes flipped = bytes;
    for (size_t at = 0; at < flipped.size(); at += step, ++runs) {
        flipped[at] ^= 0xFF;
        RunExact(flipped.data(), flipped.size());
        flipped[at] ^= 0xFF;
    }
    return runs;
}

bool ReadFile(const std::filesystem::path& path, Bytes* bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

int main(int argc, char** argv)
{
    bool exact = false;
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--exact") {
            exact = true;
            continue;
        }
        std::error_code ec;
        if (std::filesystem::is_directory(arg, ec)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg, ec))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
        } else {
            files.emplace_back(arg);
        }
    }
    // A replay that saw nothing proves nothing: an empty corpus is a failure.
    if (files.empty()) {
        std::fprintf(stderr, "usage: %s [--exact] FILE_OR_FOLDER... (no input found)\n", argv[0]);
        return 2;
    }
    std::sort(files.begin(), files.end());
    size_t variants = 0;
    for (const auto& path : files) {
        Bytes bytes;
        if (!ReadFile(path, &bytes)) {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], path.c_str());
            return 1;
        }
        RunExact(bytes.data(), bytes.size());
        if (!exact)
            variants += RunVariants(bytes);
    }
    std::printf("%s: replayed %zu inputs and %zu variants\n", argv[0], files.size(), variants);
    return 0;
}
