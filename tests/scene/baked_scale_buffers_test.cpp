// A mesh drawn from its own named buffers and then baked (a level object's
// scale) is drawn from buffers of the baked geometry, so it looks as it
// collides; meshes baked alike still share one pair, and the unbaked mesh
// keeps its own.
#include <cstddef>
#include <cstring>
#include <memory>

#include "render/render_fixture.h"
#include "scene/GameObject.h"
#include "scene/RenderObject.h"

using render_test::MakeVertex;
using render_test::RenderTest;

namespace
{
// The first vertex's x as uploaded to the record's vertex buffer.
float FirstX(const CPNamedBuffers* buffers)
{
    float x = -1.0f;
    if (buffers && buffers->vertexBuffer && buffers->vertexBuffer->GetLength() >= sizeof(CPVertex))
        std::memcpy(&x, buffers->vertexBuffer->GetData() + offsetof(CPVertex, x), sizeof x);
    return x;
}
}  // namespace

TEST_F(RenderTest, ABakedOwnBufferMeshDrawsItsBakedGeometry)
{
    ASSERT_TRUE(Start());
    auto crate = [&](std::vector<std::unique_ptr<CPGameObject>>& keep) {
        keep.emplace_back(new CPGameObject("crate"));
        auto* node = new CPRenderObject(keep.back().get());
        node->SetMesh({MakeVertex(1, 0, 0), MakeVertex(0, 1, 0), MakeVertex(0, 0, 1)}, {0, 1, 2});
        node->SetOwnBuffers(true);
        node->SetBufferName("crate.p3d");
        keep.back()->SetRenderNode(node);
        return node;
    };
    std::vector<std::unique_ptr<CPGameObject>> objects;
    CPRenderObject* plain = crate(objects);
    CPRenderObject* scaled = crate(objects);
    CPRenderObject* scaledToo = crate(objects);
    CPRenderObject* other = crate(objects);
    ASSERT_NE(plain->GetNamedBuffers(), nullptr);
    EXPECT_EQ(scaled->GetNamedBuffers(), plain->GetNamedBuffers());

    MATRIX twice, thrice;
    MatrixScaling(&twice, 2, 2, 2);
    MatrixScaling(&thrice, 3, 3, 3);
    scaled->TransformVertices(twice);
    scaledToo->TransformVertices(twice);
    other->TransformVertices(thrice);

    const CPNamedBuffers* baked = scaled->GetNamedBuffers();
    ASSERT_NE(baked, nullptr);
    EXPECT_NE(baked, plain->GetNamedBuffers());
    EXPECT_EQ(scaledToo->GetNamedBuffers(), baked);
    EXPECT_NE(other->GetNamedBuffers(), baked);
    ASSERT_EQ(baked->vertexCount, 3);
    EXPECT_EQ(FirstX(baked), 2.0f);
    EXPECT_EQ(FirstX(plain->GetNamedBuffers()), 1.0f);
    EXPECT_EQ(FirstX(other->GetNamedBuffers()), 3.0f);
}
