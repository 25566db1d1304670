// Replays the seed corpus of the model-reader fuzz target, with every
// truncation and every single-byte flip of each seed, through every reader.
// Under the sanitizers this catches reads out of bounds; the invariants of
// the shared exercise catch silent corruption.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "../../tools/fuzz_scene/SceneReaderExercise.h"
#include "scene/LogCapture.h"

namespace
{

using Bytes = std::vector<uint8_t>;

std::vector<std::pair<std::string, Bytes>> LoadSeeds()
{
    std::vector<std::pair<std::string, Bytes>> seeds;
    const std::filesystem::path folder = std::filesystem::path(KOVRANT_TEST_DATA) / "fuzz_seeds";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        seeds.emplace_back(entry.path().filename().string(),
                           Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }
    std::sort(seeds.begin(), seeds.end());
    return seeds;
}

// Whether the bytes read whole with the reader the seed's extension names.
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
    PartAnimationFile file;
    return ReadPartAnimationFile(reader, &file, &error);
}

} // namespace

TEST(SceneFuzzReplay, SeedsTruncationsAndFlippedBytes)
{
    scene_test::LogCapture quiet;
    const auto seeds = LoadSeeds();
    ASSERT_GE(seeds.size(), 6u);
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        const bool text = name.ends_with(".rdf");
        if (!text) {
            EXPECT_TRUE(ReadsAs(name, bytes)) << "every binary seed reads whole";
        }
        EXPECT_TRUE(ExerciseSceneReaders(bytes.data(), bytes.size()));
        // A cut file never reads, except a mesh file cut exactly where its
        // optional transform table begins.
        int truncatedReads = 0;
        for (size_t length = 0; length < bytes.size(); ++length) {
            const Bytes cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(length));
            EXPECT_TRUE(ExerciseSceneReaders(cut.data(), cut.size())) << "truncated to " << length;
            if (!text)
                truncatedReads += ReadsAs(name, cut);
        }
        EXPECT_LE(truncatedReads, name.ends_with(".x") ? 1 : 0);
        for (size_t at = 0; at < bytes.size(); ++at) {
            Bytes flipped = bytes;
            flipped[at] ^= 0xFF;
            EXPECT_TRUE(ExerciseSceneReaders(flipped.data(), flipped.size())) << "flipped at " << at;
        }
    }
}
