#include "scene/QuadTree.h"

#include <algorithm>

#include "core/MessageLog.h"
#include "core/Settings.h"
#include "render/Camera.h"
#include "render/Render.h"
#include "render/RenderBlock.h"
#include "scene/GameObject.h"

CPQuadTree::CPQuadTree() = default;

CPQuadTree::~CPQuadTree() = default;

void CPQuadTree::SetBounds(const VECTOR3& centre, const VECTOR3& half)
{
    m_box = std::make_unique<CPAxisBox>();
    m_box->min = centre - half;
    m_box->max = centre + half;
    m_box->Recompute();
}

void CPQuadTree::AddObject(CPGameObject* object)
{
    if (object)
        m_treeObjects.emplace_back(object);
}

void CPQuadTree::AddSingleNode(CPGameObject* object)
{
    if (object)
        m_singleNodes.emplace_back(object);
}

void CPQuadTree::SetChild(int index, std::unique_ptr<CPQuadTree> child)
{
    if (index >= 0 && index < 4)
        m_children[size_t(index)] = std::move(child);
}

bool CPQuadTree::IsLeaf() const
{
    return std::none_of(m_children.begin(), m_children.end(), [](const auto& c) { return c != nullptr; });
}

int CPQuadTree::QuarterOf(const VECTOR3& centre, const VECTOR3& point)
{
    const bool lowX = point.x < centre.x;
    const bool lowY = point.y < centre.y;
    if (lowX)
        return lowY ? 0 : 3;
    return lowY ? 2 : 1;
}

void CPQuadTree::Build(const std::vector<CPGameObject*>& objects, int depth)
{
    if (!m_box)
        return;
    int levels = quadlevels;
    if (levels > kMaxLevels || levels < 0) {
        static bool reported = false;
        if (!reported)
            GetMessageLog()->Print(0, "Scene: quadlevels %d is taken as %d\n", levels, std::clamp(levels, 0, kMaxLevels));
        reported = true;
        levels = std::clamp(levels, 0, kMaxLevels);
    }

    if (depth >= levels) {
        CPAxisBox box = *m_box;
        bool first = true;
        for (CPGameObject* object : objects) {
            if (!object)
                continue;
            if (first)
                box = object->GetBoundsBox();
            else
                box.Merge(object->GetBoundsBox());
            first = false;
            AddObject(object);
        }
        // Objects without bounds leave the quarter's own box.
        if (box.min.x > box.max.x || box.min.y > box.max.y || box.min.z > box.max.z)
            box = *m_box;
        box.Recompute();
        SetBounds(box.centre, box.half);
        return;
    }

    const VECTOR3 c = m_box->centre, h = m_box->half;
    const VECTOR3 childHalf(h.x / 2, h.y / 2, h.z);
    const VECTOR3 centres[4] = {
        VECTOR3(c.x - h.x / 2, c.y - h.y / 2, c.z),
        VECTOR3(c.x + h.x / 2, c.y + h.y / 2, c.z),
        VECTOR3(c.x + h.x / 2, c.y - h.y / 2, c.z),
        VECTOR3(c.x - h.x / 2, c.y + h.y / 2, c.z),
    };
    std::vector<CPGameObject*> lists[4];
    for (CPGameObject* object : objects)
        if (object)
            lists[QuarterOf(c, object->GetPosition())].push_back(object);

    std::unique_ptr<CPQuadTree> children[4];
    CPAxisBox united;
    for (int i = 0; i < 4; ++i) {
        children[i] = std::make_unique<CPQuadTree>();
        children[i]->SetBounds(centres[i], childHalf);
        children[i]->Build(lists[i], depth + 1);
        if (i == 0)
            united = *children[i]->GetBox();
        else
            united.Merge(*children[i]->GetBox());
    }
    SetBounds(united.centre, united.half);
    for (int i = 0; i < 4; ++i)
        SetChild(i, std::move(children[i]));
}

void CPQuadTree::SubmitVisible(const CPPerspectiveCamera* camera)
{
    if (!camera)
        return;
    int children = 0;
    for (const auto& child : m_children) {
        if (!child)
            continue;
        ++children;
        const CPAxisBox* box = child->GetBox();
        if (box && IsBoxInFrustum(camera, box->min, box->max))
            child->SubmitVisible(camera);
    }
    if (children > 0 || m_treeObjects.empty() || !m_box)
        return;
    // In float: the integer square overflows past a distance of 46340.
    const VECTOR3 offset = camera->GetEye() - m_box->centre;
    const float distanceSq = offset.x * offset.x + offset.y * offset.y + offset.z * offset.z;
    const float limit = float(distance) * float(distance);
    if (!(distanceSq < limit))
        return;
    CPRender* render = GetRender();
    CPRenderBlock* block = render ? render->GetRootBlock() : nullptr;
    if (!block)
        return;
    render->AddSubmittedObjects(int(m_treeObjects.size()));
    for (const auto& object : m_treeObjects)
        block->SubmitRenderTree(object.Get());
    render->AddSubmittedObjects(int(m_singleNodes.size()));
    for (const auto& object : m_singleNodes)
        block->AddNode(object.Get());
}
