#pragma once
// The level's spatial tree (used while the setting quadlevels is 0): a
// binary tree of the level's scenery objects, built once at load. Every
// frame it culls the scenery against the camera's frustum and submits the
// visible leaves to the renderer's root block, choosing a level of detail by
// distance for static objects; it also answers the level's segment queries
// and the shots' sphere queries.
//
// A node is split at the middle of its objects' centres along x, y or z. Of
// the axes that separate the objects, x is taken first, and y or z replace
// it only when their two halves need strictly fewer distinct materials in
// all, so leaves group objects that draw with the same materials.
//
// Ownership: the level owns the root and deletes it; a node owns its two
// children. Objects are held by counted reference and belong to the level.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/MMObject.h"
#include "core/SmartPtr.h"
#include "scene/BoundingVolumes.h"

class CPGameObject;
class CPPerspectiveCamera;
class CPRenderBlock;
struct RayQuery;

// Submits the object and those of its parts that the camera's frustum sees
// (the parts' lights always); a null camera sees every part.
void SubmitPartsInView(CPRenderBlock* block, CPGameObject* object, const CPPerspectiveCamera* camera);

class CPLevelBranch : public IPMMObject
{
public:
    // Nodes this deep stay leaves: centres that halve at every split would
    // otherwise make a tree as deep as the float's precision.
    static constexpr int32_t kMaxDepth = 48;

    CPLevelBranch();
    ~CPLevelBranch() override;
    CPLevelBranch(const CPLevelBranch&) = delete;
    CPLevelBranch& operator=(const CPLevelBranch&) = delete;

    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPLevelBranch"; }

    // Builds the node from the objects (null entries are left out): the
    // bounds, the material set and the static and dynamic lists; what the
    // node held before, its children too, is let go. An object
    // counts with its bounds box and its pick box, so the node covers both
    // what is drawn and what rays hit.
    void AddObject(const std::vector<CPGameObject*>& objects);
    // Divides a built node and its halves recursively (see the header
    // comment), in place of any earlier split; a node at kMaxDepth or
    // below stays a leaf.
    void Split(int32_t depth);

    // Submits the leaves the camera's frustum sees to the renderer's root
    // block and adds their object counts to the renderer's counter; the
    // camera's eye chooses the levels of detail. A null camera sees all.
    void CollectVisible(const CPPerspectiveCamera* camera);
    // The leaves CollectVisible submits, first child first.
    void FindVisibleLeaves(const CPPerspectiveCamera* camera, std::vector<const CPLevelBranch*>& out) const;
    // Runs the objects' own ray tests under every node the segment touches
    // (both children, always, so the nearest hit wins); true on any hit.
    bool IntersectSegment(RayQuery& query) const;
    // Appends every object under the node whose pick box or bounds box
    // lies within radius of centre.
    void CollectInSphere(const VECTOR3& centre, float radius, std::vector<CPSmartPtr<CPGameObject>>& out) const;
    // Deactivates the node's dynamic objects (the level does it on the root
    // when it stops).
    void DeactivateObjects() const;

    bool IsLeaf() const { return !m_first; }
    // Only the node's own AddObject and Split change its subtree.
    const CPLevelBranch* GetFirstChild() const { return m_first.get(); }
    const CPLevelBranch* GetSecondChild() const { return m_second.get(); }
    const CPAxisBox& GetBounds() const { return m_bounds; }
    // The distinct materials (and shadow materials) of the static meshes.
    size_t GetMaterialCount() const { return m_materials.size(); }
    const std::vector<CPSmartPtr<CPGameObject>>& GetObjects() const { return m_objects; }
    const std::vector<CPSmartPtr<CPGameObject>>& GetStaticObjects() const { return m_static; }
    const std::vector<CPSmartPtr<CPGameObject>>& GetDynamicObjects() const { return m_dynamic; }

private:
    // The walk runs over the subtree laid out flat, depth first: each entry
    // holds a node's bounds and the index past its subtree, so a node the
    // frustum does not see is skipped in one step and the walk reads one
    // small array instead of chasing the nodes.
    struct WalkEntry {
        VECTOR3 min, max;
        uint32_t end = 0;
        const CPLevelBranch* leaf = nullptr; // null for an inner node
    };

    template <class Fn> void ForEachVisibleLeaf(const CPPerspectiveCamera* camera, Fn&& fn) const;
    void Flatten(std::vector<WalkEntry>& out) const;
    void SubmitLeaf(const CPPerspectiveCamera* camera) const;

    std::unordered_set<const void*> m_materials;
    CPAxisBox m_bounds = CPAxisBox::Empty();
    std::unique_ptr<CPLevelBranch> m_first;
    std::unique_ptr<CPLevelBranch> m_second;
    std::vector<CPSmartPtr<CPGameObject>> m_objects;
    std::vector<CPSmartPtr<CPGameObject>> m_dynamic;
    std::vector<CPSmartPtr<CPGameObject>> m_static;
    // Made by the first walk after AddObject or Split.
    mutable std::vector<WalkEntry> m_walk;
};
