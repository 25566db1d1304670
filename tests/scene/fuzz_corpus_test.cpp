// The model-reader fuzz corpus (replayed with its variants by the fuzz
// target's own ctest entry): every binary seed reads whole with the reader
// its extension names, and no cut of it reads, except a mesh file cut
// exactly where its optional transform table begins.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/FileReader.h"
#include "scene/MeshFile.h"

namespace
{

using Bytes = std::vector<uint8_t>;

// Whether the bytes read whole with the reader the file's extension names;
// false for a file that is no binary model.
bool ReadsAs(const std::string& name, const Bytes& bytes)
{
    CPFileReader reader("seed");
    reader.LoadFromMemory(bytes.data(), bytes.size());
    std::string error;
    if (name.ends_with(".x") || name.ends_with(".p3d")) {
        MeshFile file;
        return ReadMeshFile(reader, IsPhysicsMeshName(name), &file, &error);
    }
    if (name.ends_with(".vtx")) {
        AnimatedNode root;
        return ReadAnimatedModelFile(reader, &root, &error);
    }
    if (name.ends_with(".anm")) {
        PartAnimationFile file;
        return ReadPartAnimationFile(reader, &file, &error);
    }
    return false;
}

} // namespace

TEST(SceneFuzzCorpus, BinarySeedsReadWholeAndNoCutReads)
{
    const std::filesystem::path folder = std::filesystem::path(KOVRANT_TEST_DATA) / "fuzz" / "scene";
    int binary = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".rdf"))
            continue;
        ++binary;
        SCOPED_TRACE(name);
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(ReadsAs(name, bytes));
        int cutsThatRead = 0;
        for (size_t length = 0; length < bytes.size(); ++length)
            cutsThatRead += ReadsAs(name, Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(length)));
        EXPECT_LE(cutsThatRead, name.ends_with(".x") ? 1 : 0);
    }
    EXPECT_GE(binary, 4);
}
