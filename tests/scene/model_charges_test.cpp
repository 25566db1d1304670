// What a load someone else asked for may build: the models a description
// would make (levels of detail and stand-ins, nested) are counted from the
// descriptions alone before anything is built, and what the load keeps is
// charged to the memory account in force as it goes; a refusal leaves
// nothing behind, and a copy holds what its prototype's tree holds.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "LimitedAccount.h"
#include "core/MemoryAccount.h"
#include "scene/ModelFixture.h"
#include "scene/RenderObject.h"

using namespace scene_test;

namespace
{
MeshFile OneRoot(const MeshNode& node)
{
    MeshFile file;
    file.roots = {node};
    return file;
}

// The serial the next object made gets: the objects made in between are
// the difference.
int32_t NextSerial()
{
    CPGameObject probe("probe");
    return probe.GetSerial() + 1;
}

class ModelChargesTest : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        WriteMesh("m.x", OneRoot(TriangleNode("m")));
    }
    // levels + 1 files, tree0 to tree<levels>: each names the next one
    // `width` times as its levels of detail.
    void WriteTree(int width, int levels)
    {
        for (int level = 0; level <= levels; ++level) {
            std::string text = "model=m.x\n";
            for (int i = 0; level < levels && i < width; ++i)
                text += "lod=tree" + std::to_string(level + 1) + ".rdf," + std::to_string(10 * (i + 1)) + "\n";
            WriteText("Data/Meshes/tree" + std::to_string(level) + ".rdf", text);
        }
    }
    // The models of a built tree: the root and its levels of detail, nested.
    static size_t ModelsIn(const CPGameObject* root)
    {
        size_t models = 1;
        const auto& levels = root->GetLinkedObjects();
        for (size_t i = 1; i < levels.size(); ++i)
            if (levels[i].first)
                models += ModelsIn(levels[i].first.Get());
        return models;
    }
    // A load admitted whatever it counts; the count it was given.
    CPGameObject* LoadAdmitted(const std::string& name, size_t* counted)
    {
        CPRenderObjectManager::Admission admission;
        admission.maxModels = 1024;
        admission.admit = [counted](size_t models) {
            *counted = models;
            return true;
        };
        CPGameObject* root = library->LoadRenderObject(name, 0, admission);
        if (root)
            trees.emplace_back(root);
        return root;
    }
};
} // namespace

TEST_F(ModelChargesTest, TheModelsOfADescriptionAreCountedAsALoadWouldBuildThem)
{
    WriteMesh("w.x", OneRoot(TriangleNode("wrong")));
    WriteText("Data/Meshes/wrong.rdf", "model=w.x\n");
    WriteTree(3, 3);
    WriteText("Data/Meshes/mixed.rdf", "model=m.x\nlod=null,10\nlod=MIXED.rdf,20\nlod=gone.rdf,30\nlod=tree3.rdf,40\n");
    WriteText("Data/Meshes/empty.rdf", "model=empty\nlod=tree3.rdf,10\n");
    for (int i = 0; i < 12; ++i)
        WriteText("Data/Meshes/chain" + std::to_string(i) + ".rdf",
                  "model=m.x\nlod=chain" + std::to_string(i + 1) + ".rdf,10\n");
    const struct
    {
        const char* name;
        size_t models;
    } cases[] = {
        {"tree0.rdf", 1 + 3 + 9 + 27},
        // Nothing for "null" and for itself; the stand-in for a missing one.
        {"mixed.rdf", 3},
        // Only a mesh or an animated model has levels of detail.
        {"empty.rdf", 1},
        {"chain0.rdf", CPRenderObjectManager::kMaxNesting + 1},
        {"gone.rdf", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(library->CountModels(c.name, 1024), c.models);
        size_t counted = 0;
        CPGameObject* root = LoadAdmitted(c.name, &counted);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(counted, c.models);
        EXPECT_EQ(ModelsIn(root), c.models) << "what the load built";
    }
    // Counting stops past the bound.
    EXPECT_EQ(library->CountModels("tree0.rdf", 10), 11u);
    EXPECT_EQ(library->CountModels("tree0.rdf", 0), 1u);
    // Without the stand-in a missing description counts nothing.
    std::filesystem::remove("Data/Meshes/wrong.rdf");
    EXPECT_EQ(library->CountModels("gone.rdf", 1024), 0u);
}

TEST_F(ModelChargesTest, ALoadOfTooManyModelsIsRefusedBeforeAnythingIsBuilt)
{
    // Six levels of detail at each of four levels: 1,555 models.
    WriteTree(6, 4);
    size_t counted = 0;
    CPRenderObjectManager::Admission admission;
    admission.maxModels = 1024;
    admission.admit = [&counted](size_t models) {
        counted = models;
        return models <= 1024;
    };
    const int32_t before = NextSerial();
    const std::string said = log->Text();
    EXPECT_EQ(library->LoadRenderObject("tree0.rdf", 0, admission), nullptr);
    EXPECT_EQ(NextSerial(), before + 1) << "no object was made";
    EXPECT_EQ(counted, 1025u) << "the count stops past the bound";
    EXPECT_EQ(log->Text(), said) << "nothing was loaded to report";

    // Within the bound the same load is built whole.
    WriteTree(4, 4);
    admission.admit = [&counted](size_t models) {
        counted = models;
        return true;
    };
    CPGameObject* root = library->LoadRenderObject("tree0.rdf", 0, admission);
    ASSERT_NE(root, nullptr);
    trees.emplace_back(root);
    EXPECT_EQ(counted, 1u + 4 + 16 + 64 + 256);
    EXPECT_EQ(ModelsIn(root), counted);
}

TEST_F(ModelChargesTest, WhatALoadKeepsIsChargedAndItsCopyHoldsTheSame)
{
    MeshNode body = TriangleNode("body");
    body.vertices.resize(40);
    body.indices.assign(60, 0);
    body.children = {TriangleNode("door")};
    WriteMesh("car.x", OneRoot(body));
    WriteText("Data/Meshes/car.rdf", "model=car.x\n"
                                     "sprite=glow,0,0,0,1,body\n"
                                     "lod=far.rdf,100\n");
    WriteText("Data/Meshes/far.rdf", "model=m.x\n");
    auto account = std::make_shared<LimitedAccount>(1 << 20);
    CPGameObject* root = nullptr;
    uint64_t charged = 0;
    {
        CPMemoryChargeScope scope(account, true);
        root = Load("car.rdf");
        ASSERT_NE(root, nullptr);
        root->GetHeldMemory() = scope.TakeBuilt();
        charged = root->GetHeldMemory().GetBytes();
    }
    const uint64_t node = CPGameObject::GetNodeHeldBytes();
    const uint64_t expected = 4 * node + CPRenderObject::HeldBytesOf(40, 60) + 2 * CPRenderObject::HeldBytesOf(3, 3);
    EXPECT_EQ(charged, expected) << "body, door, sprite and the far model";
    EXPECT_EQ(account->held, expected);
    const CPGameObject* far = root->GetLinkedObjects()[1].first.Get();
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(root->GetCopyHeldBytes() + far->GetCopyHeldBytes(), charged) << "a copy holds what the tree holds";

    // A copy charged alike, given back when it goes.
    {
        CPHeldMemory held;
        CPMemoryChargeScope scope(account, false);
        ASSERT_TRUE(held.Charge(root->GetCopyHeldBytes()));
        auto copy = std::make_unique<CPGameObject>("copy");
        copy->GetHeldMemory() = std::move(held);
        copy->CopyFrom(root);
        EXPECT_EQ(copy->GetCopyHeldBytes(), root->GetCopyHeldBytes());
        EXPECT_EQ(account->held, charged + root->GetCopyHeldBytes());
    }
    EXPECT_EQ(account->held, charged);
    trees.clear();
    EXPECT_EQ(account->held, 0u) << "the tree gave its bytes back when it went";
}

TEST_F(ModelChargesTest, ARefusedChargeStopsTheLoadAndLeavesNothing)
{
    MeshNode heavy = TriangleNode("heavy");
    heavy.vertices.resize(1000);
    WriteMesh("heavy.x", OneRoot(heavy));
    std::string text = "model=heavy.x\n";
    for (int i = 0; i < 20; ++i)
        text += "lod=heavy" + std::to_string(i) + ".rdf,10\n";
    WriteText("Data/Meshes/heavies.rdf", text);
    for (int i = 0; i < 20; ++i)
        WriteText("Data/Meshes/heavy" + std::to_string(i) + ".rdf", "model=heavy.x\n");
    const uint64_t model = CPGameObject::GetNodeHeldBytes() + CPRenderObject::HeldBytesOf(1000, 3);

    // The game's own load of it is not charged (and fills the caches).
    auto account = std::make_shared<LimitedAccount>(5 * model + model / 2);
    CPGameObject* whole = Load("heavies.rdf");
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->GetLinkedObjects().size(), 21u);

    // The work of the whole load, when it fits.
    uint64_t wholeWork = 0;
    {
        CPMemoryChargeScope scope(std::make_shared<LimitedAccount>(100 * model), true);
        std::unique_ptr<CPGameObject> fits(library->LoadRenderObject("heavies.rdf", 0));
        ASSERT_NE(fits, nullptr);
        wholeWork = scope.GetWork();
    }

    // With room for five of the twenty-one models.
    const size_t live = ObjectRegistry::LiveCount();
    const int32_t before = NextSerial();
    {
        CPMemoryChargeScope scope(account, true);
        EXPECT_EQ(library->LoadRenderObject("heavies.rdf", 0), nullptr);
        EXPECT_TRUE(scope.WasRefused());
        EXPECT_LT(scope.GetWork(), wholeWork / 2) << "no more files are read once it is refused";
    }
    EXPECT_EQ(account->held, 0u) << "nothing stays charged";
    EXPECT_EQ(ObjectRegistry::LiveCount(), live) << "nothing half-built stays";
    // The build stopped at the refusal: five models of a part and its mesh
    // each were made (the sixth refused before its part), not twenty-one.
    EXPECT_EQ(NextSerial() - before, 1 + 2 * 5);
}
