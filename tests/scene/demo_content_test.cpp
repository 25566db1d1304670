// The demo models as the build assembles them: every description reads
// without a complaint, and every file it names is there and reads whole.
#include "BuiltGameFiles.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/FileReader.h"
#include "scene/LogCapture.h"
#include "scene/MeshFile.h"
#include "scene/RenderDescription.h"

namespace fs = std::filesystem;

namespace
{

const fs::path kData = fs::path(KOVRANT_GAME_DIR) / "Data";

std::vector<std::string> Split(const std::string& text, char delimiter)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (c == delimiter) {
            parts.push_back(part);
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    parts.push_back(part);
    return parts;
}

// Reads a binary model file with the reader its kind needs.
void ExpectReads(const fs::path& path, bool animated)
{
    SCOPED_TRACE(path.string());
    ASSERT_TRUE(fs::is_regular_file(path));
    CPFileReader reader(path.string());
    ASSERT_EQ(reader.Load(), S_OK);
    std::string error;
    if (animated) {
        AnimatedNode root;
        EXPECT_TRUE(ReadAnimatedModelFile(reader, &root, &error)) << error;
    } else {
        MeshFile file;
        EXPECT_TRUE(ReadMeshFile(reader, IsPhysicsMeshName(path.string()), &file, &error)) << error;
    }
    EXPECT_TRUE(reader.IsAtEnd()) << "nothing is left over";
}

} // namespace

TEST(DemoContent, EveryDescriptionAndTheFilesItNames)
{
    ASSERT_TRUE(GameFolderHas("Data/Meshes"));
    int descriptions = 0;
    for (const auto& entry : fs::directory_iterator(kData / "Meshes")) {
        if (entry.path().extension() != ".rdf")
            continue;
        ++descriptions;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        scene_test::LogCapture log;
        RenderDescription d;
        ParseRenderDescription(text.data(), text.size(), entry.path().filename().string(), &d);
        EXPECT_EQ(log.Text(), "");

        const std::vector<std::string> model = Split(d.modelValue, ';');
        if (model[0] == "anim") {
            ASSERT_GE(model.size(), 2u);
            for (size_t i = 1; i < model.size(); ++i)
                ExpectReads(kData / "Meshes" / Split(model[i], ',').at(1), true);
        } else if (model[0] != "empty") {
            ExpectReads(kData / "Meshes" / d.modelValue, false);
        }
        if (!d.description.empty()) {
            EXPECT_TRUE(fs::is_regular_file(kData / "Descriptions" / d.description)) << d.description;
        }
        for (const auto& [part, section] : d.sections) {
            SCOPED_TRACE(part);
            for (const char* key : {"texturefile1", "texturefile2", "texturefile3", "texturefile4"}) {
                if (section.count(key)) {
                    EXPECT_TRUE(fs::is_regular_file(kData / "Textures" / Split(section.at(key), ',')[0]));
                }
            }
            if (section.count("effectfile")) {
                EXPECT_TRUE(fs::is_regular_file(kData / "Effects" / Split(section.at("effectfile"), ',')[0]));
            }
            if (section.count("animation")) {
                for (const std::string& entry : Split(section.at("animation"), ';')) {
                    const fs::path file = kData / "Animations" / Split(entry, ',').at(1);
                    CPFileReader reader(file.string());
                    ASSERT_EQ(reader.Load(), S_OK) << file;
                    PartAnimationFile keys;
                    std::string error;
                    EXPECT_TRUE(ReadPartAnimationFile(reader, &keys, &error)) << error;
                }
            }
        }
    }
    EXPECT_GE(descriptions, 7);
    EXPECT_TRUE(fs::is_regular_file(kData / "Meshes" / "wrong.rdf")) << "the stand-in for a missing description";
}
