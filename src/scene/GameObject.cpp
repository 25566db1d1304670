#include "scene/GameObject.h"

#include <algorithm>
#include <cstring>

#include "scene/EnemyController.h"
#include "scene/LevelShadow.h"
#include "scene/Ownership.h"
#include "scene/Light.h"
#include "scene/ParticleSystem.h"
#include "scene/PartAnimation.h"
#include "scene/PhysicsData.h"
#include "scene/RenderObject.h"
#include "script/LuaScript.h"

template <class Fn> void CPGameObject::ForEachLinked(Fn fn) const
{
    // Only a list with levels of detail (two entries or more) has any.
    if (m_linkedObjects.size() < 2)
        return;
    for (size_t i = 1; i < m_linkedObjects.size(); ++i)
        if (CPGameObject* linked = m_linkedObjects[i].first.Get())
            fn(linked);
}

CPGameObject::CPGameObject(const std::string& name) : m_name(name.substr(0, kMaxNameLength))
{
    MatrixIdentity(&m_parentMatrix);
    MatrixIdentity(&m_localMatrix);
    MatrixIdentity(&m_worldMatrix);
    m_pickBox = CPAxisBox::Empty();
    m_boundsBox.FromBoundingBox(m_objectBox);
}

CPGameObject::~CPGameObject()
{
    Deactivate();
    if (m_parent)
        m_parent->DetachChild(this);
    m_parent = nullptr;
    if (m_linkOwner)
        for (auto& entry : m_linkOwner->m_linkedObjects)
            if (entry.first.Get() == this)
                entry.first = nullptr;
    if (CPParticleSystem* system = GetParticleSystem())
        system->Stop();

    // The children go first, each told it has no parent any more so that it
    // leaves our lists alone.
    std::vector<CPSmartPtr<CPGameObject>> children;
    children.swap(m_children);
    m_childNames.clear();
    for (auto& child : children) {
        child->m_parent = nullptr;
        DeleteHeld(child);
    }
    std::vector<std::pair<CPSmartPtr<CPGameObject>, int32_t>> linked;
    linked.swap(m_linkedObjects);
    for (auto& entry : linked)
        if (entry.first && entry.first->m_linkOwner == this) {
            entry.first->m_linkOwner = nullptr;
            DeleteHeld(entry.first);
        }

    m_material = nullptr;
    m_extension = nullptr;
    delete m_physicsData;
    m_physicsData = nullptr;
    DeleteDrawable();
    m_nodeMaterial = nullptr;
    m_ownTask = nullptr;
    for (auto& entry : m_animations)
        DeleteHeld(entry.second);
    m_animations.clear();
    delete m_enemyController;
    m_enemyController = nullptr;
}

std::string CPGameObject::GetClassName() const { return "CPGameObject - " + m_name; }

// --- access ---

CPLuaScript* CPGameObject::GetScript() const
{
    return m_scriptSerial > 0 ? ObjectRegistry::FindAs<CPLuaScript>(m_scriptSerial) : nullptr;
}

void CPGameObject::SetScript(CPLuaScript* script)
{
    if (!script)
        return;
    m_static = 0;
    ClearStaticInChildren();
    m_scriptSerial = script->GetSerial();
}

CPGameObject* CPGameObject::FindScriptOwner()
{
    if (GetScript() || !m_parent)
        return this;
    return m_parent->FindScriptOwner();
}

void CPGameObject::SetStatic(uint8_t isStatic)
{
    m_static = isStatic ? 1 : 0;
    ForEachLinked([&](CPGameObject* linked) { linked->SetStatic(isStatic); });
}

void CPGameObject::ClearStaticInChildren()
{
    for (auto& child : m_children) {
        child->m_static = 0;
        child->ClearStaticInChildren();
    }
}

void CPGameObject::SetShadowCaster(uint8_t shadowCaster)
{
    m_shadowCaster = shadowCaster ? 1 : 0;
    for (auto& child : m_children)
        child->SetShadowCaster(shadowCaster);
    ForEachLinked([&](CPGameObject* linked) { linked->SetShadowCaster(shadowCaster); });
}

void CPGameObject::MarkDirty()
{
    m_transformChanged = 0;
    m_dirty = 1;
}

// --- the drawable ---

void CPGameObject::DeleteDrawable()
{
    IPMMObject* drawable = m_drawable;
    HoldDrawable(nullptr);
    delete drawable;
}

void CPGameObject::HoldDrawable(IPMMObject* drawable)
{
    m_drawable = drawable;
    m_meshDrawable = dynamic_cast<CPRenderObject*>(drawable);
}

IPRenderNode* CPGameObject::GetRenderNode() const { return dynamic_cast<IPRenderNode*>(m_drawable); }

void CPGameObject::SetRenderNode(IPRenderNode* node)
{
    if (node != m_drawable) {
        DeleteDrawable();
        HoldDrawable(node);
    }
}

CPLight* CPGameObject::GetLight() const { return dynamic_cast<CPLight*>(m_drawable); }

void CPGameObject::SetLight(CPLight* light)
{
    if (light != m_drawable) {
        DeleteDrawable();
        HoldDrawable(light);
    }
}

CPParticleSystem* CPGameObject::GetParticleSystem() const { return dynamic_cast<CPParticleSystem*>(m_drawable); }

void CPGameObject::SetParticleSystem(CPParticleSystem* system)
{
    if (system != m_drawable) {
        DeleteDrawable();
        HoldDrawable(system);
    }
}

IPRenderNode* CPGameObject::GetDrawable() const
{
    if (m_kind == kRenderNodeMesh || m_kind == kRenderNodeAnimated || m_kind == kRenderNodeSprite)
        return GetRenderNode();
    return nullptr;
}

IPLightSource* CPGameObject::GetLightSource() const
{
    return m_kind == kRenderNodeLight ? GetLight() : nullptr;
}

void CPGameObject::SetPhysicsData(IPPhysicsData* data)
{
    if (data == m_physicsData)
        return;
    delete m_physicsData;
    m_physicsData = data;
    if (m_physicsData)
        m_physicsData->SetOwner(this);
}

IPPhysicsData* CPGameObject::CreatePhysicsData()
{
    SetPhysicsData(::CreatePhysicsData(this));
    return m_physicsData;
}

void CPGameObject::SetEnemyController(IPEnemyController* controller)
{
    if (controller == m_enemyController)
        return;
    delete m_enemyController;
    m_enemyController = controller;
}

void CPGameObject::SetDescriptionName(const std::string& name) { m_descriptionName = name; }

// --- the tree ---

bool CPGameObject::IsSelfOrAncestor(const CPGameObject* object) const
{
    for (const CPGameObject* at = this; at; at = at->m_parent)
        if (at == object)
            return true;
    return false;
}

bool CPGameObject::AddChild(CPGameObject* child)
{
    // A child with a parent or a link owner already belongs to another tree,
    // and an ancestor would make the tree a loop.
    if (!child || child->m_parent || child->m_linkOwner || IsSelfOrAncestor(child))
        return false;
    child->m_parent = this;
    m_children.emplace_back(child);
    m_childNames[child->m_name] = child;
    return true;
}

void CPGameObject::DetachChild(CPGameObject* child)
{
    auto it = std::find_if(m_children.begin(), m_children.end(),
                           [&](const CPSmartPtr<CPGameObject>& c) { return c.Get() == child; });
    if (it != m_children.end())
        m_children.erase(it);
    ForgetName(child);
}

void CPGameObject::ForgetName(CPGameObject* child)
{
    for (auto named = m_childNames.begin(); named != m_childNames.end();) {
        if (named->second.Get() != child) {
            ++named;
            continue;
        }
        // Another child of that name keeps the name reachable.
        CPGameObject* other = nullptr;
        for (auto c = m_children.rbegin(); c != m_children.rend() && !other; ++c)
            if (c->Get() != child && (*c)->m_name == named->first)
                other = c->Get();
        if (other) {
            named->second = other;
            ++named;
        } else {
            named = m_childNames.erase(named);
        }
    }
}

void CPGameObject::Rename(const std::string& name)
{
    if (name == m_name)
        return;
    m_name = name.substr(0, kMaxNameLength);
    if (m_parent) {
        m_parent->ForgetName(this);
        m_parent->m_childNames[m_name] = this;
    }
}

CPGameObject* CPGameObject::FindChild(const std::string& name) const
{
    auto it = m_childNames.find(name);
    if (it != m_childNames.end() && it->second)
        return it->second.Get();
    for (const auto& child : m_children)
        if (CPGameObject* found = child->FindChild(name))
            return found;
    return nullptr;
}

CPGameObject* CPGameObject::GetChildSlot(const std::string& name) { return m_childNames[name].Get(); }

CPGameObject* CPGameObject::GetChild(size_t index) const
{
    return index < m_children.size() ? m_children[index].Get() : nullptr;
}

void CPGameObject::Collect(std::vector<CPSmartPtr<CPGameObject>>& out)
{
    out.emplace_back(this);
    for (auto& child : m_children)
        child->Collect(out);
}

void CPGameObject::AddLinkedObject(CPGameObject* object, int32_t distance)
{
    if (m_linkedObjects.empty() && object != this)
        m_linkedObjects.emplace_back(this, 0);
    // The object keeps the levels of detail that belong to no other tree.
    if (object && object != this && !object->m_parent && !object->m_linkOwner)
        object->m_linkOwner = this;
    m_linkedObjects.emplace_back(object, distance);
}

size_t CPGameObject::GetLinkedNodeCount() const
{
    return m_linkedObjects.size() < 2 ? 0 : m_linkedObjects.size() - 1;
}

IPRenderTreeNode* CPGameObject::GetLinkedNode(size_t index) const
{
    return index + 1 < m_linkedObjects.size() ? m_linkedObjects[index + 1].first.Get() : nullptr;
}

// --- transform ---

void CPGameObject::SetPosition(const VECTOR3& position)
{
    ForEachLinked([&](CPGameObject* linked) { linked->SetPosition(position); });
    m_position = position;
    MarkDirty();
    if (m_physicsData)
        m_physicsData->SetPosition(position);
}

void CPGameObject::SetOrientation(const QUATERNION& orientation)
{
    ForEachLinked([&](CPGameObject* linked) { linked->SetOrientation(orientation); });
    m_orientation = orientation;
    MarkDirty();
    if (m_physicsData)
        m_physicsData->SetOrientation(orientation);
}

void CPGameObject::UpdateTransform()
{
    if (!m_dirty)
        return;
    ForEachLinked([](CPGameObject* linked) { linked->UpdateTransform(); });

    // Most parts never move against their parent: their local matrix is
    // rebuilt only when the pose it was built from changed.
    if (!m_localMatrixValid || std::memcmp(&m_localPosition, &m_position, sizeof m_position) != 0 ||
        std::memcmp(&m_localOrientation, &m_orientation, sizeof m_orientation) != 0) {
        MATRIX rotation, translation;
        MatrixRotationQuaternion(&rotation, &m_orientation);
        MatrixTranslation(&translation, m_position.x, m_position.y, m_position.z);
        MatrixMultiply(&m_localMatrix, &rotation, &translation);
        m_localPosition = m_position;
        m_localOrientation = m_orientation;
        m_localMatrixValid = true;
    }
    MatrixMultiply(&m_worldMatrix, &m_localMatrix, &m_parentMatrix);

    MATRIX boxWorld;
    for (CPBoundingBox& box : m_partBoxes) {
        MatrixMultiply(&boxWorld, &box.GetLocalMatrix(), &m_worldMatrix);
        box.SetWorldMatrix(boxWorld);
        box.Update();
    }
    MatrixMultiply(&boxWorld, &m_objectBox.GetLocalMatrix(), &m_worldMatrix);
    m_objectBox.SetWorldMatrix(boxWorld);
    m_objectBox.Update();
    m_boundsBox.FromBoundingBox(m_objectBox);
    m_pickBox.FromBoxes(m_partBoxes);

    for (auto& child : m_children) {
        child->m_transformChanged = 0;
        child->m_parentMatrix = m_worldMatrix;
        child->m_dirty = 1;
        child->UpdateTransform();
        m_pickBox.Extend(child->m_pickBox);
        m_boundsBox.Extend(child->m_boundsBox);
    }
    if (!m_children.empty())
        m_pickBox.Recompute();
    if (m_shadowCaster)
        m_boundsBox.GrowByMatrix(LevelShadowMatrix);
    m_boundsBox.Recompute();

    m_transformChanged = 1;
    m_dirty = 0;
    if (m_kind == kRenderNodeMesh && m_meshDrawable)
        m_meshDrawable->SetWorldMatrix(m_worldMatrix);
}

void CPGameObject::BakeVertices(const MATRIX& matrix)
{
    // The boxes bound the geometry, so they take the same transform: a
    // scaled checkpoint or bridge must collide and contain as it is drawn.
    m_objectBox.Bake(matrix);
    for (CPBoundingBox& box : m_partBoxes)
        box.Bake(matrix);
    MarkDirty();
    if (m_kind == kRenderNodeMesh) {
        if (auto* mesh = dynamic_cast<CPRenderObject*>(m_drawable))
            mesh->TransformVertices(matrix);
        ForEachLinked([&](CPGameObject* linked) {
            if (auto* mesh = dynamic_cast<CPRenderObject*>(linked->m_drawable))
                mesh->TransformVertices(matrix);
        });
    }
    for (auto& child : m_children)
        child->BakeVertices(matrix);
}

// --- bounds and picking ---

void CPGameObject::SetObjectBox(const CPBoundingBox& box)
{
    m_objectBox = box;
    m_boundsBox.FromBoundingBox(m_objectBox);
}

bool CPGameObject::IntersectRay(RayQuery& query)
{
    if (!m_pickable || this == query.excluded ||
        !m_pickBox.IntersectSegment(query.origin, query.direction, query.distance))
        return false;
    bool hit = false;
    for (const CPBoundingBox& box : m_partBoxes)
        if (box.IntersectRay(query.origin, query.direction, query.distance, query.hitPlane))
            hit = true;
    if (hit) {
        query.hitObject = this;
        query.hitOwner = FindScriptOwner();
    }
    for (auto& child : m_children)
        if (child->IntersectRay(query))
            hit = true;
    return hit;
}
