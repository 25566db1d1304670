#pragma once
// The model library with what it loads through: the material, animation
// and model managers, in a game folder that is the working folder while a
// test runs. ModelTest makes a scratch folder the test fills; DemoModelTest
// works in the assembled demo game folder (read only).
#include "BuiltGameFiles.h"
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/Archives.h"
#include "core/FileWriter.h"
#include "render/MaterialManager.h"
#include "scene/AnimationManager.h"
#include "scene/GameObject.h"
#include "scene/LogCapture.h"
#include "scene/MeshFileWriter.h"
#include "scene/RenderObjectManager.h"

namespace scene_test
{

class ModelFolderTest : public ::testing::Test
{
protected:
    // folder empty: a fresh scratch folder.
    explicit ModelFolderTest(std::filesystem::path folder = {}) : m_folder(std::move(folder)) {}

    void SetUp() override
    {
        m_previous = std::filesystem::current_path();
        if (m_folder.empty()) {
            std::string pattern = "/tmp/kovrant_models_XXXXXX";
            ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
            m_folder = pattern;
            m_scratch = true;
            std::filesystem::create_directories(m_folder / "Data" / "Meshes");
        }
        std::filesystem::current_path(m_folder);
        UnmountArchives();
        log = std::make_unique<LogCapture>();
        materials = std::make_unique<CPMaterialManager>();
        animations = std::make_unique<CPAnimationManager>();
        library = std::make_unique<CPRenderObjectManager>();
    }

    void TearDown() override
    {
        if (m_previous.empty())
            return; // the set-up stopped before it was made
        trees.clear();
        library.reset();
        animations.reset();
        materials.reset();
        log.reset();
        std::filesystem::current_path(m_previous);
        if (m_scratch) {
            std::error_code ec;
            std::filesystem::remove_all(m_folder, ec);
        }
    }

    // Loads a model; the fixture deletes the tree after the test.
    CPGameObject* Load(const std::string& name, int32_t base = 0)
    {
        CPGameObject* root = library->LoadRenderObject(name, base);
        if (root)
            trees.emplace_back(root);
        return root;
    }

    // The material a request of these gives (equal requests share one).
    CPMaterial* Material(int32_t passKey, const std::string& effect, const std::vector<std::string>& textures)
    {
        return materials->GetMaterial(passKey, effect, textures).Get();
    }

    void WriteText(const std::string& path, const std::string& text)
    {
        const std::filesystem::path full = m_folder / path;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << text;
    }
    void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        const std::filesystem::path full = m_folder / path;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void WriteMesh(const std::string& name, const MeshFile& file)
    {
        WriteBytes("Data/Meshes/" + name, MeshFileBytes(file, IsPhysicsMeshName(name)));
    }

    std::unique_ptr<LogCapture> log;
    std::unique_ptr<CPMaterialManager> materials;
    std::unique_ptr<CPAnimationManager> animations;
    std::unique_ptr<CPRenderObjectManager> library;
    std::vector<std::unique_ptr<CPGameObject>> trees;

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_previous;
    bool m_scratch = false;
};

class ModelTest : public ModelFolderTest
{
};

class DemoModelTest : public ModelFolderTest
{
protected:
    DemoModelTest() : ModelFolderTest(KOVRANT_GAME_DIR) {}

    void SetUp() override
    {
        ASSERT_TRUE(GameFolderHas("Data/Meshes"));
        ModelFolderTest::SetUp();
    }
};

// A triangle of vertices at the given heights, for small fixture meshes.
inline MeshNode TriangleNode(const std::string& name, float z = 0.0f)
{
    MeshNode node;
    node.name = name;
    node.vertices.resize(3);
    node.vertices[1].x = 1;
    node.vertices[2].y = 1;
    for (CPVertex& v : node.vertices) {
        v.z = z;
        v.diffuse = 0x12345678;
    }
    node.indices = {0, 1, 2};
    return node;
}

inline void ExpectNear(const VECTOR3& actual, const VECTOR3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

// Every node of a tree, by name (the first of each name in pre-order).
inline CPGameObject* Find(CPGameObject* root, const std::string& name)
{
    std::vector<CPSmartPtr<CPGameObject>> all;
    root->Collect(all);
    for (auto& object : all)
        if (object->GetName() == name)
            return object.Get();
    return nullptr;
}

} // namespace scene_test
