#pragma once
// The world's own static triangle mesh with a quadtree over it: the fallback
// that the static stage searches when no triangle query callback is
// installed. Vertices are four floats (x, y, z, unused) in world coordinates.
#include <cstdint>
#include <vector>

#include "physics/engine/StaticTriangle.h"
#include "physics/engine/TriangleMarks.h"
#include "platform/gfx/math/Math3D.h"

class StaticMesh;
struct StaticMeshNode;

// Appends the triangle indices of the leaves to `unique`, each index once,
// in first-seen order (neighbouring leaves share triangles); an index that
// `unique` holds already is not added again. `marks` starts a query of its own.
void MergeLeafTriangles(const std::vector<const StaticMeshNode*>& leaves, std::vector<int32_t>& unique,
                        TriangleMarks& marks);
void MergeLeafTriangles(const std::vector<const StaticMeshNode*>& leaves, std::vector<int32_t>& unique);

// A quadtree node. It either holds triangle indices (a leaf) or has
// children; the children of a node holding triangles are never visited.
struct StaticMeshNode
{
    StaticMeshNode() { Init(nullptr, 0, VECTOR3(), VECTOR3()); }

    void Init(const StaticMesh* meshOwner, int32_t nodeTag, const VECTOR3& boxMin, const VECTOR3& boxMax);
    // Boxes that only touch overlap.
    bool Overlaps(const VECTOR3& queryMin, const VECTOR3& queryMax) const;
    // Appends the overlapping leaves below (and including) this node.
    void Query(std::vector<const StaticMeshNode*>& leaves, const VECTOR3& queryMin, const VECTOR3& queryMax,
               int depth) const;

    const StaticMesh* owner = nullptr;  // whose node array the children index
    int32_t tag = 0;                    // caller's word; not read by the query
    int32_t children[4] = {-1, -1, -1, -1};
    VECTOR3 min;
    VECTOR3 max;
    std::vector<int32_t> triangleIndices;  // into the mesh's triangle array
};

class StaticMesh
{
public:
    // Deepest recursion a query follows; deeper (or cyclic) child links are
    // ignored.
    static constexpr int kMaxQueryDepth = 64;

    StaticMesh() = default;
    StaticMesh(const StaticMesh&) = delete;
    StaticMesh& operator=(const StaticMesh&) = delete;

    // Empties the mesh: no triangles, no vertices, an empty root.
    void Clear();

    // Builds the mesh and its quadtree from a triangle soup, its triangles
    // prepared (PrepareStaticTriangles). Triangles with a vertex index
    // outside the vertex array are left out. A node is split
    // into x-y quadrants while it holds more than leafSize triangles and is
    // above maxDepth; each node's box covers its triangles.
    void Build(const float* vertexArray, int32_t count, const StaticTriangle* triangleArray, int32_t triangleCount,
               int leafSize = 8, int maxDepth = 8);

    // The leaves whose boxes overlap the query box, in tree order.
    void Query(std::vector<const StaticMeshNode*>& leaves, const VECTOR3& queryMin, const VECTOR3& queryMax) const;

    bool IsEmpty() const { return triangles.empty(); }
    const float* GetVertices() const { return vertices.empty() ? nullptr : vertices.data(); }
    int32_t GetVertexCount() const { return vertexCount; }
    const StaticTriangle* GetTriangles() const { return triangles.empty() ? nullptr : triangles.data(); }
    int32_t GetTriangleCount() const { return static_cast<int32_t>(triangles.size()); }
    const StaticMeshNode& GetRoot() const { return root; }
    const StaticMeshNode* GetNode(int32_t index) const;
    int32_t GetNodeCount() const { return static_cast<int32_t>(nodes.size()); }

    // Direct access for an embedding that lays the mesh out itself.
    std::vector<float> vertices;
    int32_t vertexCount = 0;
    std::vector<StaticTriangle> triangles;
    std::vector<StaticMeshNode> nodes;  // below the root, addressed by index
    StaticMeshNode root;

private:
    void Split(int32_t nodeIndex, std::vector<int32_t> indices, int depth, int leafSize, int maxDepth);
};
