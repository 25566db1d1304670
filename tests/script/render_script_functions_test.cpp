// The renderer's engine functions seen from a script: DrawDynamicObject
// submits a live object's render tree and ignores everything else; SetFade
// sets the fade level, a missing number reading as 0.
#include "ScriptTestFixture.h"

#include <memory>

#include "core/Settings.h"
#include "platform/gfx/Direct3D.h"
#include "platform/window/Window.h"
#include "render/MaterialManager.h"
#include "render/Render.h"
#include "render/RenderBlock.h"
#include "render/render_nodes.h"
#include "script/RenderScriptFunctions.h"
#include "script/ScriptObjects.h"

namespace
{
// A game object as the renderer sees it: a visible mesh with one child.
class TreeThing : public IPMMObject, public render_test::TestTreeNode
{
public:
    explicit TreeThing(IPRenderNode* drawable) : TestTreeNode(kRenderNodeMesh, drawable) {}
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "TreeThing"; }
};

// Not a render tree at all.
class PlainThing : public IPMMObject
{
public:
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "PlainThing"; }
};

IPMMObject* g_tree = nullptr;
IPMMObject* g_plain = nullptr;

int GetTree(lua_State* L)
{
    PushScriptObject(L, g_tree);
    return 1;
}
int GetPlain(lua_State* L)
{
    PushScriptObject(L, g_plain);
    return 1;
}
const luaL_Reg kObjectTable[] = {{"GetTree", GetTree}, {"GetPlain", GetPlain}, {nullptr, nullptr}};

class RenderScriptFunctionsTest : public ScriptTest
{
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        RegisterRenderScriptFunctions();
        RegisterScriptTable(kGameTableOrder, kObjectTable);
    }
    void TearDown() override
    {
        g_tree = g_plain = nullptr;
        if (render) {
            render->Stop();
            delete render;
        }
        meshes.clear();
        materials.reset();
        if (direct3d)
            direct3d->Release();
        UnregisterScriptTable(kObjectTable);
        UnregisterScriptTable(GetRenderScriptFunctions());
        ScriptTest::TearDown();
        window.reset();
        screenWidth = savedWidth;
        screenHeight = savedHeight;
    }
    // A renderer on the recording device, as the program starts it.
    void StartRenderer()
    {
        screenWidth = 64;
        screenHeight = 64;
        PlatformWindowDesc desc;
        desc.width = desc.height = 64;
        window = PlatformWindow::Create(desc, nullptr, true);
        kernel->SetMainWindow(window.get());
        direct3d = GfxDirect3D::Create(GFX_SDK_VERSION, GfxBackend::Recording);
        materials = std::make_unique<CPMaterialManager>();
        render = new CPRender();
        render->SetDirect3D(direct3d);
        ASSERT_TRUE(render->Start());
    }
    void Run(const std::string& source)
    {
        manager = std::make_unique<CPScriptManager>();
        ASSERT_TRUE(LoadScripts({{"t", source}}));
        ASSERT_TRUE(StartScript("t"));
        RunPasses(1);
    }
    render_test::TestMesh* Mesh(float tag)
    {
        meshes.emplace_back(render_test::MakeTagged(materials->GetMaterial(10, "simple.fx", {}).Get(), tag));
        return meshes.back().get();
    }
    // What the root block holds for this frame, by the drawables' tags.
    std::vector<float> Submitted() const
    {
        std::vector<float> tags;
        for (CPIVBlock* block : render->GetRootBlock()->GetFrameBlocks())
            for (const auto& node : block->GetDynamicList())
                tags.push_back(static_cast<render_test::TestMesh*>(node.Get())->vertices[0].x);
        return tags;
    }

    int savedWidth = screenWidth, savedHeight = screenHeight;
    std::unique_ptr<PlatformWindow> window;
    GfxDirect3D* direct3d = nullptr;
    std::unique_ptr<CPMaterialManager> materials;
    CPRender* render = nullptr;
    std::vector<std::unique_ptr<render_test::TestMesh>> meshes;
};
}

TEST_F(RenderScriptFunctionsTest, DrawDynamicObjectSubmitsTheObjectsTree)
{
    StartRenderer();
    TreeThing tree(Mesh(1));
    render_test::TestTreeNode child(kRenderNodeMesh, Mesh(2));
    tree.children = {&child};
    PlainThing plain;
    g_tree = &tree;
    g_plain = &plain;
    Run("DrawDynamicObject(GetTree())\n"
        "DrawDynamicObject(GetPlain())\n"
        "DrawDynamicObject(nil)\n"
        "DrawDynamicObject(12)\n"
        "DrawDynamicObject()\n"
        "Record('done')\n");
    EXPECT_EQ(records(), std::vector<std::string>{"done"});
    EXPECT_EQ(Submitted(), (std::vector<float>{1, 2}));
    render->GetRootBlock()->Reset();
}

TEST_F(RenderScriptFunctionsTest, SetFadeTakesANumberAndReadsAnythingElseAsZero)
{
    StartRenderer();
    struct Case {
        const char* call;
        float level;
    } cases[] = {{"SetFade(0.5)", 128.0f}, {"SetFade(1)", 256.0f}, {"SetFade()", 0.0f},
                 {"SetFade('bright')", 0.0f}, {"SetFade(2)", 256.0f}, {"SetFade(-1)", 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        render->SetFadeLevel(0.25f);
        Run(std::string(c.call) + "\nRecord('done')\n");
        EXPECT_EQ(records(), std::vector<std::string>{"done"});
        EXPECT_FLOAT_EQ(render->GetFadeLevel(), c.level);
        records().clear();
    }
}

TEST_F(RenderScriptFunctionsTest, WithoutARendererBothDoNothing)
{
    TreeThing tree(nullptr);
    g_tree = &tree;
    Run("DrawDynamicObject(GetTree())\nSetFade(0)\nRecord('done')\n");
    EXPECT_EQ(records(), std::vector<std::string>{"done"});
}

TEST_F(RenderScriptFunctionsTest, AStoppedRendererTakesNoMoreSubmissions)
{
    // At shut-down the scripts run once more after the renderer stopped;
    // what they would submit then names objects deleted before the renderer.
    StartRenderer();
    TreeThing tree(Mesh(1));
    g_tree = &tree;
    render->Stop();
    Run("DrawDynamicObject(GetTree())\nRecord('done')\n");
    EXPECT_EQ(records(), std::vector<std::string>{"done"});
    EXPECT_TRUE(Submitted().empty());
}
