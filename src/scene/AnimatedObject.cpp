#include "scene/AnimatedObject.h"

#include <algorithm>
#include <cstdio>

#include "core/GlobalTimer.h"
#include "render/TextureAnimation.h"
#include "scene/Animation.h"
#include "scene/GameObject.h"
#include "script/LuaScript.h"
#include "script/ScriptManager.h"

CPAnimatedObject::CPAnimatedObject(CPGameObject* owner) : m_owner(owner) {}

CPAnimatedObject::~CPAnimatedObject()
{
    for (CPTextureAnimation* modifier : m_modifiers)
        delete modifier;
}

void CPAnimatedObject::AddAnimation(const std::string& name, CPAnimation* animation)
{
    if (!animation)
        return;
    m_animations[name] = animation;
    if (!m_current) {
        m_current = animation;
        m_stopped = false;
    }
}

CPAnimation* CPAnimatedObject::FindAnimation(const std::string& name) const
{
    auto it = m_animations.find(name);
    return it == m_animations.end() ? nullptr : it->second;
}

void CPAnimatedObject::AddModifier(CPTextureAnimation* modifier)
{
    if (!modifier)
        return;
    m_modifiers.push_back(modifier);
    m_hasModifiers = true;
}

int32_t CPAnimatedObject::GetShownFrame() const
{
    if (!m_current)
        return -1;
    if (m_stopped)
        return m_currentFrame < m_current->GetFrameCount() ? m_currentFrame : -1;
    return m_current->ChooseFrame((g_TotalTime - m_startTime) * double(m_speed));
}

const AnimationFrame* CPAnimatedObject::ShownFrame() const
{
    const int32_t frame = GetShownFrame();
    return frame >= 0 ? &m_current->GetFrame(frame) : nullptr;
}

int32_t CPAnimatedObject::GetVertexCount()
{
    const AnimationFrame* frame = ShownFrame();
    return frame ? int32_t(frame->vertices.size()) : 0;
}

int32_t CPAnimatedObject::GetIndexCount()
{
    const AnimationFrame* frame = ShownFrame();
    return frame ? int32_t(frame->indices.size()) : 0;
}

void CPAnimatedObject::Post(const char* command)
{
    CPLuaScript* target = ObjectRegistry::FindAs<CPLuaScript>(m_targetSerial);
    CPScriptManager* scripts = GetScriptManager();
    if (!target || !scripts)
        return;
    char serial[16];
    std::snprintf(serial, sizeof serial, "%d", target->GetSerial());
    scripts->PostToObject(CPSmartPtr<CPLuaScript>(target), command, serial);
}

void CPAnimatedObject::WriteVertices(CPVertex* vertices, uint16_t* indices, uint16_t base, bool staticAppend)
{
    // The frame the counts just reported; the playback state moves on
    // after it is chosen, so a stop reached here holds its frame only from
    // the next query on and never changes what this call writes.
    const int32_t shown = GetShownFrame();
    if (m_current && !m_stopped && shown >= 0) {
        if (m_currentFrame >= 0 && m_currentFrame > shown) {
            m_reportedFrame = -1;
            ++m_loopsDone;
            if (m_loopLimit > 0 && m_loopsDone >= m_loopLimit) {
                m_stopped = true;
                m_currentFrame = std::max(m_current->GetFrameCount() - 2, 0);
                Post("animation_stopped");
                if (m_owner)
                    m_owner->EnemyThink();
                m_currentName.clear();
            }
        }
        if (!m_stopped) {
            m_currentFrame = shown;
            if (m_reportFrame >= 0 && m_reportedFrame < 0 && shown >= m_reportFrame) {
                m_reportedFrame = shown;
                Post("animation_report");
                if (m_owner)
                    m_owner->EnemyAttack();
            }
        }
    }
    if (shown < 0)
        return;

    const AnimationFrame& frame = m_current->GetFrame(shown);
    MATRIX world;
    MatrixIdentity(&world);
    if (m_owner)
        world = m_owner->GetWorldMatrix();
    const size_t count = frame.vertices.size();
    for (size_t i = 0; i < count; ++i) {
        const CPVertex& source = frame.vertices[i];
        CPVertex& out = vertices[i];
        out = source;
        VECTOR3 position(source.x, source.y, source.z), normal(source.nx, source.ny, source.nz);
        Vec3TransformCoord(&position, &position, &world);
        Vec3TransformNormal(&normal, &normal, &world);
        out.x = position.x, out.y = position.y, out.z = position.z;
        out.nx = normal.x, out.ny = normal.y, out.nz = normal.z;
    }
    for (CPTextureAnimation* modifier : m_modifiers)
        modifier->ModifyVertices(vertices, vertices, int(count));

    // A mirroring world matrix turns the triangles over; swapping two
    // corners keeps them facing the same way on screen.
    const float determinant = world._11 * (world._22 * world._33 - world._23 * world._32) -
                              world._12 * (world._21 * world._33 - world._23 * world._31) +
                              world._13 * (world._21 * world._32 - world._22 * world._31);
    const size_t indexCount = frame.indices.size();
    for (size_t i = 0; i < indexCount; ++i)
        indices[i] = uint16_t(frame.indices[i] + base);
    if (determinant < 0.0f)
        for (size_t i = 0; i + 2 < indexCount; i += 3)
            std::swap(indices[i + 1], indices[i + 2]);
}

void CPAnimatedObject::StartAnimation(const AnimationRequest& request, bool restart)
{
    if (!restart && m_current && m_currentName == request.name)
        return;
    CPAnimation* animation = FindAnimation(request.name);
    if (!animation)
        return;
    m_current = animation;
    m_currentName = request.name;
    m_startTime = g_TotalTime + double(request.startOffset);
    m_loopLimit = request.first;
    m_loopsDone = 0;
    m_reportedFrame = -1;
    m_reportFrame = request.second;
    m_speed = request.speed;
    m_targetSerial = request.target ? request.target->GetSerial() : 0;
    m_currentFrame = -1;
    m_stopped = false;
    for (CPTextureAnimation* modifier : m_modifiers)
        modifier->Reset();
}

IPRenderNode* CPAnimatedObject::CloneForOwner(CPGameObject* owner) const
{
    auto* copy = new CPAnimatedObject(owner);
    copy->m_material = m_material;
    copy->m_animations = m_animations;
    copy->m_current = m_current;
    copy->m_startTime = m_startTime;
    copy->m_loopLimit = m_loopLimit;
    copy->m_loopsDone = m_loopsDone;
    copy->m_reportedFrame = m_reportedFrame;
    copy->m_reportFrame = m_reportFrame;
    copy->m_speed = m_speed;
    copy->m_targetSerial = m_targetSerial;
    copy->m_currentFrame = m_currentFrame;
    copy->m_stopped = m_stopped;
    copy->m_currentName = m_currentName;
    copy->m_hasModifiers = m_hasModifiers;
    for (const CPTextureAnimation* modifier : m_modifiers)
        copy->m_modifiers.push_back(modifier->Clone());
    return copy;
}
