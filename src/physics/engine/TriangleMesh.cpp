#include "physics/engine/TriangleMesh.h"

#include <algorithm>
#include <utility>

void StaticMeshNode::Init(const StaticMesh* meshOwner, int32_t nodeTag, const VECTOR3& boxMin, const VECTOR3& boxMax)
{
    owner = meshOwner;
    tag = nodeTag;
    min = boxMin;
    max = boxMax;
    for (int32_t& c : children)
        c = -1;
}

bool StaticMeshNode::Overlaps(const VECTOR3& queryMin, const VECTOR3& queryMax) const
{
    for (int axis : {1, 0, 2})
        if (queryMin[axis] > max[axis] || queryMax[axis] < min[axis])
            return false;
    return true;
}

void StaticMeshNode::Query(std::vector<const StaticMeshNode*>& leaves, const VECTOR3& queryMin,
                           const VECTOR3& queryMax, int depth) const
{
    if (!Overlaps(queryMin, queryMax))
        return;
    if (!triangleIndices.empty())
    {
        leaves.push_back(this);
        return;
    }
    if (!owner || depth >= StaticMesh::kMaxQueryDepth)
        return;
    for (int32_t c : children)
        if (const StaticMeshNode* child = owner->GetNode(c))
            child->Query(leaves, queryMin, queryMax, depth + 1);
}

void MergeLeafTriangles(const std::vector<const StaticMeshNode*>& leaves, std::vector<int32_t>& unique,
                        TriangleMarks& marks)
{
    marks.Begin();
    for (int32_t t : unique)
        marks.Mark(t);
    for (const StaticMeshNode* leaf : leaves)
        for (int32_t t : leaf->triangleIndices)
            if (marks.Mark(t))
                unique.push_back(t);
}

void MergeLeafTriangles(const std::vector<const StaticMeshNode*>& leaves, std::vector<int32_t>& unique)
{
    TriangleMarks marks;
    MergeLeafTriangles(leaves, unique, marks);
}

const StaticMeshNode* StaticMesh::GetNode(int32_t index) const
{
    if (index < 0 || index >= static_cast<int32_t>(nodes.size()))
        return nullptr;
    return &nodes[static_cast<size_t>(index)];
}

void StaticMesh::Clear()
{
    triangles.clear();
    vertices.clear();
    nodes.clear();
    vertexCount = 0;
    root.triangleIndices.clear();
    root.Init(nullptr, 0, VECTOR3(), VECTOR3());
}

void StaticMesh::Query(std::vector<const StaticMeshNode*>& leaves, const VECTOR3& queryMin,
                       const VECTOR3& queryMax) const
{
    root.Query(leaves, queryMin, queryMax, 0);
}

namespace
{
void TriangleBounds(const StaticMesh& mesh, int32_t t, VECTOR3& lo, VECTOR3& hi)
{
    const StaticTriangle& tri = mesh.triangles[static_cast<size_t>(t)];
    for (int k = 0; k < 3; ++k)
    {
        const float* v = mesh.vertices.data() + kStaticVertexStride * tri.vertexIndex[k];
        for (int i = 0; i < 3; ++i)
        {
            lo[i] = k == 0 ? v[i] : std::min(lo[i], v[i]);
            hi[i] = k == 0 ? v[i] : std::max(hi[i], v[i]);
        }
    }
}

void CoverBounds(const StaticMesh& mesh, const std::vector<int32_t>& indices, VECTOR3& lo, VECTOR3& hi)
{
    for (size_t n = 0; n < indices.size(); ++n)
    {
        VECTOR3 a, b;
        TriangleBounds(mesh, indices[n], a, b);
        for (int i = 0; i < 3; ++i)
        {
            lo[i] = n == 0 ? a[i] : std::min(lo[i], a[i]);
            hi[i] = n == 0 ? b[i] : std::max(hi[i], b[i]);
        }
    }
}
}  // namespace

void StaticMesh::Build(const float* vertexArray, int32_t count, const StaticTriangle* triangleArray,
                       int32_t triangleCount, int leafSize, int maxDepth)
{
    Clear();
    if (!vertexArray || count <= 0)
        return;
    vertices.assign(vertexArray, vertexArray + static_cast<size_t>(count) * kStaticVertexStride);
    vertexCount = count;
    for (int32_t t = 0; triangleArray && t < triangleCount; ++t)
    {
        const StaticTriangle& tri = triangleArray[t];
        bool inRange = true;
        for (int32_t v : tri.vertexIndex)
            inRange = inRange && v >= 0 && v < count;
        if (inRange)
            triangles.push_back(tri);
    }
    if (triangles.empty())
        return;
    PrepareStaticTriangles(vertices.data(), vertexCount, triangles.data(), static_cast<int32_t>(triangles.size()));
    std::vector<int32_t> all(triangles.size());
    for (size_t t = 0; t < all.size(); ++t)
        all[t] = static_cast<int32_t>(t);
    Split(-1, std::move(all), 0, std::max(leafSize, 1), maxDepth);
}

// nodeIndex -1 is the root.
void StaticMesh::Split(int32_t nodeIndex, std::vector<int32_t> indices, int depth, int leafSize, int maxDepth)
{
    VECTOR3 lo, hi;
    CoverBounds(*this, indices, lo, hi);
    auto node = [&]() -> StaticMeshNode& { return nodeIndex < 0 ? root : nodes[static_cast<size_t>(nodeIndex)]; };
    node().Init(this, depth, lo, hi);
    if (static_cast<int>(indices.size()) <= leafSize || depth >= maxDepth)
    {
        node().triangleIndices = std::move(indices);
        return;
    }
    // Quadrants of the x-y box; a triangle joins every quadrant its bounds
    // reach, so a leaf may share triangles with its neighbours.
    const float midX = (lo.x + hi.x) * 0.5f, midY = (lo.y + hi.y) * 0.5f;
    std::vector<int32_t> parts[4];
    for (int32_t t : indices)
    {
        VECTOR3 a, b;
        TriangleBounds(*this, t, a, b);
        for (int q = 0; q < 4; ++q)
        {
            const bool east = (q & 1) != 0, north = (q & 2) != 0;
            const bool inX = east ? b.x >= midX : a.x <= midX;
            const bool inY = north ? b.y >= midY : a.y <= midY;
            if (inX && inY)
                parts[q].push_back(t);
        }
    }
    // No progress: every triangle spans every quadrant.
    bool progress = false;
    for (const auto& p : parts)
        progress = progress || p.size() < indices.size();
    if (!progress)
    {
        node().triangleIndices = std::move(indices);
        return;
    }
    for (int q = 0; q < 4; ++q)
    {
        if (parts[q].empty())
            continue;
        const int32_t child = static_cast<int32_t>(nodes.size());
        nodes.emplace_back();
        node().children[q] = child;
        Split(child, std::move(parts[q]), depth + 1, leafSize, maxDepth);
    }
}
