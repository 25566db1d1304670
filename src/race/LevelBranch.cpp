#include "race/LevelBranch.h"

#include "core/Settings.h"
#include "render/Camera.h"
#include "render/Material.h"
#include "render/Render.h"
#include "render/RenderBlock.h"
#include "render/RenderNode.h"
#include "scene/GameObject.h"

namespace
{
// Subtrees of at least this many nodes are asked whether they lie wholly
// inside the frustum; smaller ones are cheaper to test node by node.
constexpr uint32_t kWholeTestEntries = 64;

// What an object occupies in the tree: what is drawn and what rays hit.
CPAxisBox TreeBox(const CPGameObject& object)
{
    CPAxisBox box = object.GetBoundsBox();
    box.Merge(object.GetPickBox());
    return box;
}

// The object a static object is drawn as from eye: itself, one of its
// levels of detail, or nothing beyond the view distance.
CPGameObject* ChooseLevelOfDetail(CPGameObject* object, const CPPerspectiveCamera* camera)
{
    const auto& levels = object->GetLinkedObjects();
    if (levels.size() <= 1 || !camera)
        return object;
    const VECTOR3 offset = camera->GetEye() - object->GetPosition();
    const float d2 = offset.x * offset.x + offset.y * offset.y + offset.z * offset.z;
    const float view = float(distance);
    if (d2 > view * view)
        return nullptr;
    // The entries' distances grow along the list: the farthest entry whose
    // distance the eye is beyond wins.
    float limit = view * view;
    for (size_t i = levels.size() - 1; i >= 1; --i) {
        const float t = float(levels[i].second);
        if (d2 > t * t && d2 <= limit)
            return levels[i].first ? levels[i].first.Get() : object;
        limit = t * t;
    }
    return object;
}
// Every corner strictly inside every plane. The corner nearest to each
// plane's outer side is tested, with the same arithmetic as the frustum
// test, so a box inside a box this accepts always passes that test too.
bool IsBoxWhollyInFrustum(const CPPerspectiveCamera* camera, const VECTOR3& min, const VECTOR3& max)
{
    if (!camera)
        return true;
    for (int p = 0; p < CPPerspectiveCamera::PlaneCount; ++p) {
        const PLANE& plane = camera->GetPlane(p);
        const VECTOR3 nearest(plane.a >= 0 ? min.x : max.x, plane.b >= 0 ? min.y : max.y,
                              plane.c >= 0 ? min.z : max.z);
        if (!(PlaneDotCoord(&plane, &nearest) > 0.0f))
            return false;
    }
    return true;
}

// A part of an object is seen when what it occupies in the tree (its bounds
// and pick boxes, which hold its own parts too) meets the frustum: the
// level's model is one object whose parts, the ground's tiles and the road,
// mostly lie out of sight.
class FrustumSight : public IPTreeSight
{
public:
    explicit FrustumSight(const CPPerspectiveCamera* camera) : m_camera(camera) {}
    bool CanBeSeen(IPRenderTreeNode* node) const override
    {
        const auto* object = dynamic_cast<const CPGameObject*>(node);
        if (!object)
            return true;
        const CPAxisBox box = TreeBox(*object);
        return IsBoxInFrustum(m_camera, box.min, box.max);
    }

private:
    const CPPerspectiveCamera* m_camera;
};
} // namespace

void SubmitPartsInView(CPRenderBlock* block, CPGameObject* object, const CPPerspectiveCamera* camera)
{
    if (!block || !object)
        return;
    if (!camera) {
        block->SubmitRenderTree(object);
        return;
    }
    block->SubmitRenderTree(object, FrustumSight(camera));
}

CPLevelBranch::CPLevelBranch() = default;

CPLevelBranch::~CPLevelBranch() = default;

void CPLevelBranch::AddObject(const std::vector<CPGameObject*>& objects)
{
    m_objects.clear();
    m_static.clear();
    m_dynamic.clear();
    m_materials.clear();
    m_walk.clear();
    m_first.reset();
    m_second.reset();
    m_bounds = CPAxisBox::Empty();
    for (CPGameObject* object : objects)
        if (object)
            m_objects.emplace_back(object);
    if (m_objects.empty())
        return;

    m_bounds = TreeBox(*m_objects.front());
    std::vector<CPSmartPtr<CPGameObject>> parts;
    for (const auto& object : m_objects) {
        m_bounds.Merge(TreeBox(*object));
        parts.clear();
        object->Collect(parts);
        for (const auto& part : parts) {
            if (!part->IsStatic() || part->GetKind() != kRenderNodeMesh)
                continue;
            if (IPRenderNode* node = part->GetRenderNode())
                if (CPSmartPtr<CPMaterial> material = node->GetMaterial())
                    m_materials.insert(material.Get());
            if (part->IsShadowCaster() && part->GetMaterial())
                m_materials.insert(part->GetMaterial().Get());
        }
        (object->IsStatic() ? m_static : m_dynamic).push_back(object);
    }
}

void CPLevelBranch::Split(int32_t depth)
{
    m_walk.clear();
    m_first.reset();
    m_second.reset();
    if (m_objects.size() < 2 || depth >= kMaxDepth)
        return;
    std::vector<VECTOR3> centres;
    centres.reserve(m_objects.size());
    CPAxisBox around;
    for (const auto& object : m_objects) {
        centres.push_back(TreeBox(*object).centre);
        if (centres.size() == 1) {
            around.min = around.max = centres.back();
        } else {
            Vec3Minimize(&around.min, &around.min, &centres.back());
            Vec3Maximize(&around.max, &around.max, &centres.back());
        }
    }
    const VECTOR3 middle = (around.min + around.max) * 0.5f;

    size_t chosenSum = 0;
    std::vector<CPGameObject*> upper, lower;
    for (int axis = 0; axis < 3; ++axis) {
        upper.clear();
        lower.clear();
        for (size_t i = 0; i < m_objects.size(); ++i)
            ((&centres[i].x)[axis] > (&middle.x)[axis] ? upper : lower).push_back(m_objects[i].Get());
        if (upper.empty() || lower.empty())
            continue;
        auto first = std::make_unique<CPLevelBranch>();
        auto second = std::make_unique<CPLevelBranch>();
        first->AddObject(upper);
        second->AddObject(lower);
        const size_t sum = first->GetMaterialCount() + second->GetMaterialCount();
        if (!m_first || sum < chosenSum) {
            m_first = std::move(first);
            m_second = std::move(second);
            chosenSum = sum;
        }
    }
    if (m_first) {
        m_first->Split(depth + 1);
        m_second->Split(depth + 1);
    }
}

void CPLevelBranch::Flatten(std::vector<WalkEntry>& out) const
{
    const size_t at = out.size();
    out.push_back({m_bounds.min, m_bounds.max, 0, m_first ? nullptr : this});
    if (m_first) {
        m_first->Flatten(out);
        m_second->Flatten(out);
    }
    out[at].end = uint32_t(out.size());
}

template <class Fn> void CPLevelBranch::ForEachVisibleLeaf(const CPPerspectiveCamera* camera, Fn&& fn) const
{
    if (m_objects.empty())
        return;
    if (m_walk.empty())
        Flatten(m_walk);
    const WalkEntry* walk = m_walk.data();
    const uint32_t count = uint32_t(m_walk.size());
    for (uint32_t i = 0; i < count;) {
        const WalkEntry& entry = walk[i];
        if (!IsBoxInFrustum(camera, entry.min, entry.max)) {
            i = entry.end;
        } else if (entry.leaf) {
            fn(*entry.leaf);
            ++i;
        } else if (entry.end - i >= kWholeTestEntries && IsBoxWhollyInFrustum(camera, entry.min, entry.max)) {
            // Below a box wholly inside, every box is: no more tests.
            for (uint32_t j = i + 1; j < entry.end; ++j)
                if (walk[j].leaf)
                    fn(*walk[j].leaf);
            i = entry.end;
        } else {
            ++i; // into the first child
        }
    }
}

void CPLevelBranch::CollectVisible(const CPPerspectiveCamera* camera)
{
    ForEachVisibleLeaf(camera, [camera](const CPLevelBranch& leaf) { leaf.SubmitLeaf(camera); });
}

void CPLevelBranch::FindVisibleLeaves(const CPPerspectiveCamera* camera,
                                      std::vector<const CPLevelBranch*>& out) const
{
    ForEachVisibleLeaf(camera, [&out](const CPLevelBranch& leaf) { out.push_back(&leaf); });
}

void CPLevelBranch::SubmitLeaf(const CPPerspectiveCamera* camera) const
{
    CPRender* render = GetRender();
    CPRenderBlock* block = render ? render->GetRootBlock() : nullptr;
    if (!block)
        return;
    render->AddSubmittedObjects(int(m_objects.size()));
    for (const auto& object : m_dynamic)
        SubmitPartsInView(block, object.Get(), camera);
    // A level of detail is not placed with its object, so its boxes say
    // nothing of where it is drawn.
    for (const auto& object : m_static)
        if (CPGameObject* shown = ChooseLevelOfDetail(object.Get(), camera)) {
            if (shown == object.Get())
                SubmitPartsInView(block, shown, camera);
            else
                block->SubmitRenderTree(shown);
        }
}

bool CPLevelBranch::IntersectSegment(RayQuery& query) const
{
    // The query's distance shrinks to the nearest hit so far, so nodes
    // beyond it are passed over.
    if (m_objects.empty() || !m_bounds.IntersectSegment(query.origin, query.direction, query.distance))
        return false;
    if (m_first) {
        const bool first = m_first->IntersectSegment(query);
        const bool second = m_second->IntersectSegment(query);
        return first || second;
    }
    bool hit = false;
    for (const auto& object : m_objects)
        hit = object->IntersectRay(query) || hit;
    return hit;
}

void CPLevelBranch::CollectInSphere(const VECTOR3& centre, float radius,
                                    std::vector<CPSmartPtr<CPGameObject>>& out) const
{
    if (m_objects.empty() || !m_bounds.IntersectsSphere(centre, radius))
        return;
    if (m_first) {
        m_first->CollectInSphere(centre, radius, out);
        m_second->CollectInSphere(centre, radius, out);
        return;
    }
    // A plain mesh is boxed by its part boxes (its pick box), a body or an
    // animated part by its object box: either within the radius will do.
    for (const auto& object : m_objects)
        if (object->GetPickBox().IntersectsSphere(centre, radius) ||
            object->GetBoundsBox().IntersectsSphere(centre, radius))
            out.push_back(object);
}

void CPLevelBranch::DeactivateObjects() const
{
    for (const auto& object : m_dynamic)
        object->Deactivate();
}
