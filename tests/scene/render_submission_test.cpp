// A tree of real game objects through the render blocks: meshes are drawn
// from their world copies, a hidden branch is not, and a light child goes to
// the light queue placed at its object.
#include <memory>

#include "render/render_fixture.h"
#include "scene/GameObject.h"
#include "scene/Light.h"
#include "scene/RenderObject.h"

using render_test::MakeVertex;
using render_test::RenderTest;

TEST_F(RenderTest, AGameObjectTreeDrawsItsMeshesAndQueuesItsLight)
{
    ASSERT_TRUE(Start());
    auto meshObject = [&](const char* name, float x) {
        auto* object = new CPGameObject(name);
        object->SetKind(kRenderNodeMesh);
        auto* node = new CPRenderObject(object);
        node->SetMesh({MakeVertex(x, 0, 0), MakeVertex(x, 1, 0), MakeVertex(x, 0, 1)}, {0, 1, 2});
        node->SetMaterial(Material(10));
        object->SetRenderNode(node);
        return object;
    };
    std::unique_ptr<CPGameObject> root(meshObject("root", 7.0f));
    CPGameObject* hidden = meshObject("hidden", 8.0f);
    hidden->SetVisible(0);
    ASSERT_TRUE(root->AddChild(hidden));
    auto* lamp = new CPGameObject("lamp");
    lamp->SetKind(kRenderNodeLight);
    auto* light = new CPLight();
    light->SetOwner(lamp);
    light->GetLight().Type = GFXLIGHT_POINT;
    lamp->SetLight(light);
    lamp->SetPosition(VECTOR3(5, 6, 7));
    ASSERT_TRUE(root->AddChild(lamp));
    root->UpdateTransform();

    m_render->GetRootBlock()->SubmitRenderTree(root.get());
    ASSERT_EQ(m_render->GetLightCount(), 1);
    Device()->ClearTrace();
    ++g_FrameCount;
    m_render->Update();
    EXPECT_EQ(DrawTags(), std::vector<float>{7.0f});
    // The frame hands the queued light to the sky, which is absent here:
    // the queue is emptied at the frame's end either way.
    EXPECT_EQ(m_render->GetLightCount(), 0);

    m_render->GetRootBlock()->SubmitRenderTree(root.get());
    const VECTOR3 placed = light->GetLight().Position;
    EXPECT_EQ(placed, VECTOR3(5, 6, 7)) << "at its object's world position";
    m_render->GetRootBlock()->Reset();
}
