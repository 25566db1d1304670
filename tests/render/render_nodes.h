#pragma once
// Small stand-ins for what the scene gives the render blocks: a drawable
// that writes a given triangle list (and can be told to misreport its
// counts), a tree node with flags, kind, children and linked nodes, and a
// light.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "render/Material.h"
#include "render/NamedBuffers.h"
#include "render/RenderNode.h"
#include "render/RenderTreeNode.h"
#include "render/Vertex.h"

namespace render_test
{

class TestMesh : public IPRenderNode
{
public:
    TestMesh(CPMaterial* material, std::vector<CPVertex> vertices, std::vector<uint16_t> indices)
        : vertices(std::move(vertices)), indices(std::move(indices)), material(material)
    {
    }

    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "TestMesh"; }
    bool HasOwnBuffers() const override { return named != nullptr; }
    int32_t GetVertexCount() override { return reportedVertices.value_or(int32_t(vertices.size())); }
    int32_t GetIndexCount() override { return reportedIndices.value_or(int32_t(indices.size())); }
    void WriteVertices(CPVertex* out, uint16_t* outIndices, uint16_t base, bool) override
    {
        ++writes;
        std::copy(vertices.begin(), vertices.end(), out);
        for (size_t i = 0; i < indices.size(); ++i)
            outIndices[i] = uint16_t(indices[i] + base);
    }
    CPSmartPtr<CPMaterial> GetMaterial() override { return material; }
    CPNamedBuffers* GetNamedBuffers() const override { return named; }
    const MATRIX* GetWorldMatrix() const override { return named ? &world : nullptr; }

    std::vector<CPVertex> vertices;  // what WriteVertices writes
    std::vector<uint16_t> indices;   // before the base is added
    std::optional<int32_t> reportedVertices;  // set: what GetVertexCount says instead
    std::optional<int32_t> reportedIndices;
    CPSmartPtr<CPMaterial> material;
    CPNamedBuffers* named = nullptr;  // set: drawn from its own buffers with world
    MATRIX world;
    int writes = 0;
};

class TestLight : public IPLightSource
{
public:
    const GfxLight* GetLightData() override
    {
        ++calls;
        return &light;
    }
    GfxLight light;
    int calls = 0;
};

class TestTreeNode : public IPRenderTreeNode
{
public:
    explicit TestTreeNode(int32_t kind = kRenderNodeMesh, IPRenderNode* drawable = nullptr)
        : kind(kind), drawable(drawable)
    {
    }
    bool IsVisibleNode() const override { return visible; }
    bool IsStaticNode() const override { return isStatic; }
    int32_t GetNodeKind() const override { return kind; }
    IPRenderNode* GetDrawable() const override { return drawable; }
    IPLightSource* GetLightSource() const override { return light; }
    size_t GetChildNodeCount() const override { return children.size(); }
    IPRenderTreeNode* GetChildNode(size_t index) const override { return children[index]; }
    size_t GetLinkedNodeCount() const override { return linked.size(); }
    IPRenderTreeNode* GetLinkedNode(size_t index) const override { return linked[index]; }

    bool visible = true;
    bool isStatic = false;
    int32_t kind;
    IPRenderNode* drawable;
    IPLightSource* light = nullptr;
    std::vector<IPRenderTreeNode*> children;
    std::vector<IPRenderTreeNode*> linked;
};

// A vertex at (x, y, z) facing -z, white, with texture coordinates (u, v).
inline CPVertex MakeVertex(float x, float y, float z, float u = 0.0f, float v = 0.0f)
{
    CPVertex p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.nz = -1.0f;
    p.diffuse = 0xFFFFFFFFu;
    p.u0 = u;
    p.v0 = v;
    return p;
}

// An axis-aligned rectangle from (x0, y0) to (x1, y1) at depth z, two
// triangles wound for the default culling whether y points up or down.
inline TestMesh* MakeQuad(CPMaterial* material, float x0, float y0, float x1, float y1, float z = 0.5f)
{
    return new TestMesh(material,
                        {MakeVertex(x0, y0, z, 0, 0), MakeVertex(x1, y0, z, 1, 0), MakeVertex(x1, y1, z, 1, 1),
                         MakeVertex(x0, y1, z, 0, 1)},
                        {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2});
}

// A strip of n triangles whose vertices all carry x = tag (for telling
// draws apart in a trace), 3 vertices per triangle.
inline TestMesh* MakeTagged(CPMaterial* material, float tag, int triangles = 1)
{
    std::vector<CPVertex> vertices;
    std::vector<uint16_t> indices;
    for (int t = 0; t < triangles * 3; ++t) {
        vertices.push_back(MakeVertex(tag, float(t), 0.5f));
        indices.push_back(uint16_t(t));
    }
    return new TestMesh(material, std::move(vertices), std::move(indices));
}

} // namespace render_test
