#pragma once
// The level quadtree: the level's static objects sorted once, at load time,
// into quarters of the ground plane (x and y; height is never split), so
// that every frame only the leaves inside the camera's frustum and within
// the view distance are submitted to the renderer. Only leaves hold objects;
// an inner node's box is the union of its children's.
//
// An object goes to the quarter its position lies in, the low side being
// strictly below the centre, so objects on a dividing line and objects
// outside the root box are kept (in the nearest quarter) rather than lost.
#include <array>
#include <memory>
#include <vector>

#include "core/SmartPtr.h"
#include "scene/BoundingVolumes.h"

class CPGameObject;
class CPPerspectiveCamera;

class CPQuadTree
{
public:
    // Deeper settings are cut to this: every level quadruples the leaves.
    static constexpr int kMaxLevels = 8;

    CPQuadTree();
    virtual ~CPQuadTree();
    CPQuadTree(const CPQuadTree&) = delete;
    CPQuadTree& operator=(const CPQuadTree&) = delete;

    // A new box from min = centre - half to max = centre + half.
    void SetBounds(const VECTOR3& centre, const VECTOR3& half);
    // Appends to the objects submitted with their whole render trees.
    void AddObject(CPGameObject* object);
    // Appends to the objects submitted as one render node each.
    void AddSingleNode(CPGameObject* object);
    // Replaces (and destroys) the child in slot 0-3; other slots are ignored.
    void SetChild(int index, std::unique_ptr<CPQuadTree> child);
    // Sorts the objects below this node, which must have its bounds, down
    // to the depth of the setting quadlevels (see the header comment).
    void Build(const std::vector<CPGameObject*>& objects, int depth);
    // Submits the objects of the leaves whose boxes are in the camera's
    // frustum and whose centres are nearer than the setting distance to the
    // eye. Without a camera nothing is submitted.
    void SubmitVisible(const CPPerspectiveCamera* camera);

    // Null until SetBounds.
    const CPAxisBox* GetBox() const { return m_box.get(); }
    CPQuadTree* GetChild(int index) const { return m_children[size_t(index)].get(); }
    bool IsLeaf() const;
    const std::vector<CPSmartPtr<CPGameObject>>& GetTreeObjects() const { return m_treeObjects; }
    const std::vector<CPSmartPtr<CPGameObject>>& GetSingleNodes() const { return m_singleNodes; }
    // The quarter (0-3) a point goes to below a node with this centre:
    // 0 (-x, -y), 1 (+x, +y), 2 (+x, -y), 3 (-x, +y).
    static int QuarterOf(const VECTOR3& centre, const VECTOR3& point);

private:
    std::array<std::unique_ptr<CPQuadTree>, 4> m_children;
    std::vector<CPSmartPtr<CPGameObject>> m_treeObjects;
    std::vector<CPSmartPtr<CPGameObject>> m_singleNodes;
    std::unique_ptr<CPAxisBox> m_box;
};
