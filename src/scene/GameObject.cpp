#include "scene/GameObject.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif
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

namespace
{
// The boxes an object had before it moved, kept for its parent's bounds and
// pick box that are still to be worked out from them. Few at a time: the
// parts that move again after their tree (weapons aimed after the car).
struct FrozenBoxes {
    const CPGameObject* object;
    CPAxisBox bounds;
    CPAxisBox pick;
};

std::vector<FrozenBoxes>& FrozenTable()
{
    static std::vector<FrozenBoxes> table;
    return table;
}

FrozenBoxes* FindFrozen(const CPGameObject* object)
{
    for (FrozenBoxes& entry : FrozenTable())
        if (entry.object == object)
            return &entry;
    return nullptr;
}

void EraseFrozen(const CPGameObject* object)
{
    std::vector<FrozenBoxes>& table = FrozenTable();
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].object == object) {
            table[i] = table.back();
            table.pop_back();
            return;
        }
}

bool IsFinite(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool IsAffine(const MATRIX& m) { return m._14 == 0.0f && m._24 == 0.0f && m._34 == 0.0f && m._44 == 1.0f; }

// Grows a sphere's reach (centre given) to the corners of an oriented box as
// its Update makes them, in the box's parent space. False for a box whose
// own matrix is not affine.
bool ReachCorners(const CPBoundingBox& box, const VECTOR3& centre, float& radiusSq)
{
    const MATRIX& m = box.GetLocalMatrix();
    if (!IsAffine(m))
        return false;
    const VECTOR3& half = box.GetHalf();
    const VECTOR3 raised(std::max(half.x, CPBoundingBox::kMinimumHalf), std::max(half.y, CPBoundingBox::kMinimumHalf),
                         std::max(half.z, CPBoundingBox::kMinimumHalf));
    for (int i = 0; i < 8; ++i) {
        const VECTOR3 local(box.GetCentre().x + (i & 1 ? raised.x : -raised.x),
                            box.GetCentre().y + (i & 2 ? raised.y : -raised.y),
                            box.GetCentre().z + (i & 4 ? raised.z : -raised.z));
        VECTOR3 p;
        Vec3TransformCoord(&p, &local, &m);
        const VECTOR3 d = p - centre;
        radiusSq = std::max(radiusSq, d.x * d.x + d.y * d.y + d.z * d.z);
    }
    return true;
}

// The centre of a box's corners in its parent space.
VECTOR3 CornerCentre(const CPBoundingBox& box)
{
    VECTOR3 c;
    Vec3TransformCoord(&c, &box.GetCentre(), &box.GetLocalMatrix());
    return c;
}

// Four floats worked on at once (x, y, z and a spare), in one SSE register
// where there is SSE.
#if defined(__SSE2__)
struct Quad {
    __m128 v;
};
inline Quad LoadQuad(const float* p) { return {_mm_loadu_ps(p)}; }
inline Quad SplatQuad(float f) { return {_mm_set1_ps(f)}; }
inline void StoreQuad(float* p, Quad q) { _mm_storeu_ps(p, q.v); }
inline Quad operator+(Quad a, Quad b) { return {_mm_add_ps(a.v, b.v)}; }
inline Quad operator-(Quad a, Quad b) { return {_mm_sub_ps(a.v, b.v)}; }
inline Quad operator*(Quad a, Quad b) { return {_mm_mul_ps(a.v, b.v)}; }
inline Quad Lesser(Quad a, Quad b) { return {_mm_min_ps(a.v, b.v)}; }
inline Quad Greater(Quad a, Quad b) { return {_mm_max_ps(a.v, b.v)}; }
inline Quad Root(Quad a) { return {_mm_sqrt_ps(a.v)}; }
// Every lane finite.
inline bool Finite(Quad a)
{
    const __m128 zero = _mm_sub_ps(a.v, a.v);
    return _mm_movemask_ps(_mm_cmpneq_ps(zero, _mm_setzero_ps())) == 0;
}
#else
struct Quad {
    float v[4];
};
inline Quad LoadQuad(const float* p) { return {{p[0], p[1], p[2], p[3]}}; }
inline Quad SplatQuad(float f) { return {{f, f, f, f}}; }
inline void StoreQuad(float* p, Quad q) { std::copy(q.v, q.v + 4, p); }
template <class Fn> Quad EachLane(Quad a, Quad b, Fn fn)
{
    return {{fn(a.v[0], b.v[0]), fn(a.v[1], b.v[1]), fn(a.v[2], b.v[2]), fn(a.v[3], b.v[3])}};
}
inline Quad operator+(Quad a, Quad b) { return EachLane(a, b, [](float x, float y) { return x + y; }); }
inline Quad operator-(Quad a, Quad b) { return EachLane(a, b, [](float x, float y) { return x - y; }); }
inline Quad operator*(Quad a, Quad b) { return EachLane(a, b, [](float x, float y) { return x * y; }); }
inline Quad Lesser(Quad a, Quad b) { return EachLane(a, b, [](float x, float y) { return y < x ? y : x; }); }
inline Quad Greater(Quad a, Quad b) { return EachLane(a, b, [](float x, float y) { return y > x ? y : x; }); }
inline Quad Root(Quad a) { return EachLane(a, a, [](float x, float) { return std::sqrt(x); }); }
inline bool Finite(Quad a)
{
    return std::isfinite(a.v[0]) && std::isfinite(a.v[1]) && std::isfinite(a.v[2]) && std::isfinite(a.v[3]);
}
#endif

// The loose part box of a subtree without part boxes: empty, and a union
// with it leaves the other box.
constexpr float kNoLooseMin = 1e30f;

// Room for the rounding of the sphere's own arithmetic.
float SafeRadius(float radiusSq) { return std::sqrt(radiusSq) * 1.0001f + 1e-4f; }

void Unite(VECTOR3& min, VECTOR3& max, const VECTOR3& otherMin, const VECTOR3& otherMax)
{
    min = VECTOR3(std::min(min.x, otherMin.x), std::min(min.y, otherMin.y), std::min(min.z, otherMin.z));
    max = VECTOR3(std::max(max.x, otherMax.x), std::max(max.y, otherMax.y), std::max(max.z, otherMax.z));
}

// Room for the rounding of the exact boxes' arithmetic, which the loose box
// must hold whatever it is: far more than the few units in the last place
// each of their sums may be off.
void Widen(CPAxisBox& box)
{
    for (int axis = 0; axis < 3; ++axis) {
        float& lo = (&box.min.x)[axis];
        float& hi = (&box.max.x)[axis];
        const float margin = 1e-4f * std::max(std::fabs(lo), std::fabs(hi)) + 1e-2f;
        lo -= margin;
        hi += margin;
    }
    box.Recompute();
}
}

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
    if (m_frozen)
        DropFrozen();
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
    BeforeBoxesChange();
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
    // Asked by every draw submission of the object: the cast is made once.
    m_renderNode = dynamic_cast<IPRenderNode*>(drawable);
}

IPRenderNode* CPGameObject::GetRenderNode() const { return m_renderNode; }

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
    BeforeBoxesChange();
    child->m_parent = this;
    m_children.emplace_back(child);
    m_childNames[child->m_name] = child;
    return true;
}

void CPGameObject::DetachChild(CPGameObject* child)
{
    BeforeBoxesChange();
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
    // A box still to be worked out above reads this object as it is now.
    FreezeForParent();
    UpdateMatrices();
}

void CPGameObject::UpdateMatrices()
{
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

    for (auto& child : m_children) {
        child->m_transformChanged = 0;
        child->m_parentMatrix = m_worldMatrix;
        child->m_dirty = 1;
        // This object's boxes are to be worked out from the child as it is now.
        if (child->m_frozen)
            child->DropFrozen();
        child->UpdateMatrices();
    }
    m_stale = kStaleAll;
    m_shadowGeneration = LevelShadowGeneration();
    UpdateLooseBoxes();

    m_transformChanged = 1;
    m_dirty = 0;
    if (m_kind == kRenderNodeMesh && m_meshDrawable)
        m_meshDrawable->SetWorldMatrix(m_worldMatrix);
}

void CPGameObject::SettleObjectBox() const
{
    MATRIX boxWorld;
    MatrixMultiply(&boxWorld, &m_objectBox.GetLocalMatrix(), &m_worldMatrix);
    m_objectBox.SetWorldMatrix(boxWorld);
    m_objectBox.Update();
    m_stale &= uint8_t(~kStaleObjectBox);
}

void CPGameObject::SettleBounds() const
{
    if (m_stale & kStaleObjectBox)
        SettleObjectBox();
    m_boundsBox.FromBoundingBox(m_objectBox);
    for (const auto& child : m_children) {
        if (child->m_frozen & kStaleBounds) {
            m_boundsBox.Extend(FindFrozen(child.Get())->bounds);
            child->m_frozen &= uint8_t(~kStaleBounds);
            if (!child->m_frozen)
                EraseFrozen(child.Get());
            continue;
        }
        if (child->m_stale & kStaleBounds)
            child->SettleBounds();
        m_boundsBox.Extend(child->m_boundsBox);
    }
    if (m_shadowCaster)
        m_boundsBox.GrowByMatrix(LevelShadowMatrixOf(m_shadowGeneration));
    m_boundsBox.Recompute();
    m_stale &= uint8_t(~kStaleBounds);
}

void CPGameObject::SettlePartBoxes() const
{
    MATRIX boxWorld;
    for (CPBoundingBox& box : m_partBoxes) {
        MatrixMultiply(&boxWorld, &box.GetLocalMatrix(), &m_worldMatrix);
        box.SetWorldMatrix(boxWorld);
        box.Update();
    }
    m_stale &= uint8_t(~kStalePartBoxes);
}

void CPGameObject::SettlePick() const
{
    if (m_stale & kStalePartBoxes)
        SettlePartBoxes();
    m_pickBox.FromBoxes(m_partBoxes);
    for (const auto& child : m_children) {
        if (child->m_frozen & kStalePick) {
            m_pickBox.Extend(FindFrozen(child.Get())->pick);
            child->m_frozen &= uint8_t(~kStalePick);
            if (!child->m_frozen)
                EraseFrozen(child.Get());
            continue;
        }
        if (child->m_stale & kStalePick)
            child->SettlePick();
        m_pickBox.Extend(child->m_pickBox);
    }
    if (!m_children.empty())
        m_pickBox.Recompute();
    m_stale &= uint8_t(~kStalePick);
}

void CPGameObject::SettleAncestors() const
{
    // The highest stale object of each kind holds every lower one in its
    // subtree.
    const CPGameObject* bounds = nullptr;
    const CPGameObject* pick = nullptr;
    for (const CPGameObject* at = m_parent; at; at = at->m_parent) {
        if (at->m_stale & kStaleBounds)
            bounds = at;
        if (at->m_stale & kStalePick)
            pick = at;
    }
    if (bounds)
        bounds->SettleBounds();
    if (pick)
        pick->SettlePick();
}

void CPGameObject::FreezeForParent()
{
    if (!m_parent)
        return;
    const uint8_t wanted = uint8_t(m_parent->m_stale & (kStaleBounds | kStalePick) & ~m_frozen);
    if (!wanted)
        return;
    FrozenBoxes* entry = m_frozen ? FindFrozen(this) : nullptr;
    if (!entry) {
        FrozenTable().push_back({this, CPAxisBox(), CPAxisBox()});
        entry = &FrozenTable().back();
    }
    if (wanted & kStaleBounds)
        entry->bounds = GetBoundsBox();
    if (wanted & kStalePick)
        entry->pick = GetPickBox();
    m_frozen |= wanted;
}

void CPGameObject::DropFrozen()
{
    EraseFrozen(this);
    m_frozen = 0;
}

void CPGameObject::MeasureSpheres()
{
    m_spheresKnown = kSpheresMeasured;
    m_objectSphereCentre = CornerCentre(m_objectBox);
    float reachSq = 0.0f;
    if (ReachCorners(m_objectBox, m_objectSphereCentre, reachSq))
        m_spheresKnown |= kStaleBounds;
    m_objectSphereRadius = SafeRadius(reachSq);
    m_partSphereRadius = -1.0f;
    if (m_partBoxes.empty()) {
        m_spheresKnown |= kStalePick;
        return;
    }
    VECTOR3 lo = CornerCentre(m_partBoxes[0]), hi = lo;
    for (const CPBoundingBox& box : m_partBoxes) {
        const VECTOR3 c = CornerCentre(box);
        Unite(lo, hi, c, c);
    }
    m_partSphereCentre = (lo + hi) * 0.5f;
    reachSq = 0.0f;
    bool affine = true;
    for (const CPBoundingBox& box : m_partBoxes)
        affine = ReachCorners(box, m_partSphereCentre, reachSq) && affine;
    if (affine)
        m_spheresKnown |= kStalePick;
    m_partSphereRadius = SafeRadius(reachSq);
}

void CPGameObject::UpdateLooseBoxes()
{
    if (!(m_spheresKnown & kSpheresMeasured))
        MeasureSpheres();
    const MATRIX& w = m_worldMatrix;
    uint8_t known = IsAffine(w) ? uint8_t(m_spheresKnown & (kStaleBounds | kStalePick)) : 0;
    const Quad row0 = LoadQuad(w.m[0]), row1 = LoadQuad(w.m[1]), row2 = LoadQuad(w.m[2]), row3 = LoadQuad(w.m[3]);
    // A sphere carried by the matrix is an ellipsoid; its reach along each
    // world axis is the radius times the length of that column. The fourth
    // lanes of an affine matrix's rows are 0, 0, 0, 1: they stay finite.
    const Quad reach = Root(row0 * row0 + row1 * row1 + row2 * row2);
    auto place = [&](const VECTOR3& c, float radius, float* min, float* max) {
        const Quad at = SplatQuad(c.x) * row0 + SplatQuad(c.y) * row1 + (SplatQuad(c.z) * row2 + row3);
        const Quad extent = reach * SplatQuad(radius);
        const Quad lo = at - extent, hi = at + extent;
        if (!Finite(lo) || !Finite(hi))
            known = 0;
        StoreQuad(min, lo);
        StoreQuad(max, hi);
    };
    place(m_objectSphereCentre, m_objectSphereRadius, m_looseObjectMin, m_looseObjectMax);
    if (m_partSphereRadius >= 0.0f) {
        place(m_partSphereCentre, m_partSphereRadius, m_loosePartMin, m_loosePartMax);
    } else {
        StoreQuad(m_loosePartMin, SplatQuad(kNoLooseMin));
        StoreQuad(m_loosePartMax, SplatQuad(-kNoLooseMin));
    }
    Quad objectMin = LoadQuad(m_looseObjectMin), objectMax = LoadQuad(m_looseObjectMax);
    Quad partMin = LoadQuad(m_loosePartMin), partMax = LoadQuad(m_loosePartMax);
    uint32_t height = 1;
    for (const auto& child : m_children) {
        known &= child->m_looseKnown;
        objectMin = Lesser(objectMin, LoadQuad(child->m_looseObjectMin));
        objectMax = Greater(objectMax, LoadQuad(child->m_looseObjectMax));
        partMin = Lesser(partMin, LoadQuad(child->m_loosePartMin));
        partMax = Greater(partMax, LoadQuad(child->m_loosePartMax));
        height = std::max(height, uint32_t(child->m_height) + 1);
    }
    StoreQuad(m_looseObjectMin, objectMin);
    StoreQuad(m_looseObjectMax, objectMax);
    StoreQuad(m_loosePartMin, partMin);
    StoreQuad(m_loosePartMax, partMax);
    m_looseKnown = known;
    m_looseBoundsState = kLooseUnknown;
    m_height = uint8_t(std::min<uint32_t>(height, 255));
}

bool CPGameObject::GetLooseBoundsBox(CPAxisBox& out) const
{
    if (!(m_stale & kStaleBounds) || !(m_looseKnown & kStaleBounds))
        return false;
    // Worked out once an update: a car asks for it more than once a frame.
    if (m_looseBoundsState == kLooseUnknown)
        m_looseBoundsState = GrowLooseBounds(m_looseBounds) ? kLooseHeld : kLooseNone;
    if (m_looseBoundsState != kLooseHeld)
        return false;
    out = m_looseBounds;
    return true;
}

bool CPGameObject::GrowLooseBounds(CPAxisBox& out) const
{
    out.min = VECTOR3(m_looseObjectMin);
    out.max = VECTOR3(m_looseObjectMax);
    // Each level of the subtree may grow the bounds by the shadow of the
    // box so far: as often, the loose box takes in the shadow of its whole.
    const MATRIX& shadow = LevelShadowMatrixOf(m_shadowGeneration);
    if (!(shadow == MATRIX())) {
        for (uint32_t level = 0; level < m_height; ++level) {
            VECTOR3 lo = out.min, hi = out.max;
            for (int i = 0; i < 8; ++i) {
                const VECTOR3 corner(i & 1 ? out.max.x : out.min.x, i & 2 ? out.max.y : out.min.y,
                                     i & 4 ? out.max.z : out.min.z);
                VECTOR4 p;
                Vec3Transform(&p, &corner, &shadow);
                if (!(std::fabs(p.w) >= 1e-3f))
                    return false;
                const VECTOR3 q(p.x / p.w, p.y / p.w, p.z / p.w);
                if (!IsFinite(q))
                    return false;
                Unite(lo, hi, q, q);
            }
            out.min = lo;
            out.max = hi;
        }
    }
    Widen(out);
    return true;
}

bool CPGameObject::GetLoosePickBox(CPAxisBox& out) const
{
    if (!(m_stale & kStalePick) || !(m_looseKnown & kStalePick))
        return false;
    out.min = VECTOR3(m_loosePartMin);
    out.max = VECTOR3(m_loosePartMax);
    // No part boxes in the subtree: its pick box is the empty one, cheap.
    if (out.min.x > out.max.x || out.min.y > out.max.y || out.min.z > out.max.z)
        return false;
    Widen(out);
    return true;
}

void CPGameObject::BeforeBoxesChange() const
{
    m_spheresKnown = 0;
    SettleAncestors();
    if (m_stale & kStaleBounds)
        SettleBounds();
    if (m_stale & kStalePick)
        SettlePick();
    if (m_stale & kStaleObjectBox)
        SettleObjectBox();
    if (m_stale & kStalePartBoxes)
        SettlePartBoxes();
}

void CPGameObject::BakeVertices(const MATRIX& matrix)
{
    // The boxes bound the geometry, so they take the same transform: a
    // scaled checkpoint or bridge must collide and contain as it is drawn.
    BeforeBoxesChange();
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
    BeforeBoxesChange();
    m_objectBox = box;
    m_boundsBox.FromBoundingBox(m_objectBox);
}

bool CPGameObject::IntersectRay(RayQuery& query)
{
    if (!m_pickable || this == query.excluded)
        return false;
    // A segment that misses the loose box misses every part box under it.
    CPAxisBox loose;
    if (GetLoosePickBox(loose) && !loose.IntersectSegment(query.origin, query.direction, query.distance))
        return false;
    if (!GetPickBox().IntersectSegment(query.origin, query.direction, query.distance))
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
