#include "scene/RenderObject.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "render/Render.h"
#include "render/TextureAnimation.h"
#include "scene/GameObject.h"

CPRenderObject::CPRenderObject(CPGameObject* owner) : m_owner(owner) { MatrixIdentity(&m_worldMatrix); }

CPRenderObject::~CPRenderObject()
{
    for (CPTextureAnimation* modifier : m_modifiers)
        delete modifier;
}

void CPRenderObject::SetMesh(std::vector<CPVertex> vertices, std::vector<uint16_t> indices)
{
    m_sourceVertices = std::move(vertices);
    m_indices = std::move(indices);
    if (m_ownBuffers) {
        std::vector<CPVertex>().swap(m_transformedVertices);
        return;
    }
    // A mesh set again every frame (a shadow decal) grows its copy by halves,
    // so a slightly larger one takes no new room.
    if (m_transformedVertices.capacity() < m_sourceVertices.size())
        m_transformedVertices.reserve(std::max(m_sourceVertices.size(), m_transformedVertices.capacity() * 3 / 2));
    m_transformedVertices = m_sourceVertices;
}

void CPRenderObject::ReserveWorldCopy(size_t vertices)
{
    if (!m_ownBuffers)
        m_transformedVertices.reserve(vertices);
}

void CPRenderObject::SetOwnBuffers(bool ownBuffers)
{
    if (ownBuffers == m_ownBuffers)
        return;
    m_ownBuffers = ownBuffers;
    if (ownBuffers)
        std::vector<CPVertex>().swap(m_transformedVertices);
    else
        m_transformedVertices = m_sourceVertices;
}

void CPRenderObject::TakeMesh(std::vector<CPVertex>& vertices, std::vector<uint16_t>& indices)
{
    vertices.swap(m_sourceVertices);
    indices.swap(m_indices);
    m_sourceVertices.clear();
    m_indices.clear();
}

void CPRenderObject::AddModifier(CPTextureAnimation* modifier)
{
    if (!modifier)
        return;
    m_modifiers.push_back(modifier);
    m_hasModifiers = true;
}

void CPRenderObject::UpdateWorldVertices()
{
    if (m_ownBuffers || !m_owner)
        return;
    const MATRIX& world = m_owner->GetWorldMatrix();
    m_transformedVertices.resize(m_sourceVertices.size());
    for (size_t i = 0; i < m_sourceVertices.size(); ++i) {
        const CPVertex& source = m_sourceVertices[i];
        CPVertex& out = m_transformedVertices[i];
        VECTOR3 position(source.x, source.y, source.z);
        VECTOR3 normal(source.nx, source.ny, source.nz);
        Vec3TransformCoord(&position, &position, &world);
        Vec3TransformNormal(&normal, &normal, &world);
        out.x = position.x;
        out.y = position.y;
        out.z = position.z;
        out.nx = normal.x;
        out.ny = normal.y;
        out.nz = normal.z;
        out.diffuse = source.diffuse;
    }
}

void CPRenderObject::TransformVertices(const MATRIX& matrix)
{
    for (CPVertex& v : m_sourceVertices) {
        VECTOR3 position(v.x, v.y, v.z);
        VECTOR3 normal(v.nx, v.ny, v.nz);
        Vec3TransformCoord(&position, &position, &matrix);
        Vec3TransformNormal(&normal, &normal, &matrix);
        v.x = position.x;
        v.y = position.y;
        v.z = position.z;
        v.nx = normal.x;
        v.ny = normal.y;
        v.nz = normal.z;
    }
    // Own buffers are shared by name: a baked mesh gets buffers of its own
    // geometry under its name and the matrix, so it is drawn as it collides
    // while objects baked alike still share one pair.
    if (m_ownBuffers && !m_bufferName.empty()) {
        std::string key = m_bufferName + "#";
        char word[9];
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column) {
                uint32_t bits;
                std::memcpy(&bits, &matrix.m[row][column], sizeof bits);
                std::snprintf(word, sizeof word, "%08x", bits);
                key += word;
            }
        m_bufferName = key;
        LookUpNamedBuffers();
    }
}

void CPRenderObject::WriteVertices(CPVertex* vertices, uint16_t* indices, uint16_t base, bool staticAppend)
{
    if (m_ownBuffers || m_transformedVertices.empty())
        return;
    if (m_owner && m_owner->IsTransformChanged()) {
        UpdateWorldVertices();
        m_owner->SetTransformChanged(0);
    }
    const int count = static_cast<int>(m_transformedVertices.size());
    if (m_hasModifiers && !m_modifiers.empty()) {
        m_modifiers[0]->ModifyVertices(vertices, m_transformedVertices.data(), count);
        for (size_t i = 1; i < m_modifiers.size(); ++i)
            m_modifiers[i]->ModifyVertices(vertices, vertices, count);
    } else {
        std::copy(m_transformedVertices.begin(), m_transformedVertices.end(), vertices);
    }
    for (size_t i = 0; i < m_indices.size(); ++i)
        indices[i] = static_cast<uint16_t>(m_indices[i] + base);
}

void CPRenderObject::WriteIndices(uint16_t* indices, int32_t unused, uint16_t* firstIndex, uint16_t* lastIndex)
{
    // An empty index array has no first or last entry to report. A node
    // with its own buffers keeps no transformed copy: its source stands in.
    const bool noVertices = m_ownBuffers ? m_sourceVertices.empty() : m_transformedVertices.empty();
    if (noVertices || m_indices.empty())
        return;
    std::copy(m_indices.begin(), m_indices.end(), indices);
    if (firstIndex)
        *firstIndex = m_indices.front();
    if (lastIndex)
        *lastIndex = m_indices.back();
}

void CPRenderObject::SetBufferName(const std::string& name)
{
    m_bufferName = name;
    LookUpNamedBuffers();
}

void CPRenderObject::LookUpNamedBuffers()
{
    m_namedBuffers = nullptr;
    if (CPRender* render = GetRender())
        m_namedBuffers = render->GetNamedBuffers(m_bufferName, m_sourceVertices.data(), m_indices.data(),
                                                 static_cast<int>(m_sourceVertices.size()),
                                                 static_cast<int>(m_indices.size()));
}

void CPRenderObject::CopyFrom(const CPRenderObject& source)
{
    if (&source == this)
        return;
    m_owner = source.m_owner;
    m_sourceVertices = source.m_sourceVertices;
    m_transformedVertices = source.m_transformedVertices;
    m_indices = source.m_indices;
    m_material = source.m_material;
    m_ownBuffers = source.m_ownBuffers;
    if (m_ownBuffers) {
        m_bufferName = source.m_bufferName;
        LookUpNamedBuffers();
    }
    for (CPTextureAnimation* modifier : m_modifiers)
        delete modifier;
    m_modifiers.clear();
    m_hasModifiers = source.m_hasModifiers;
    for (const CPTextureAnimation* modifier : source.m_modifiers)
        m_modifiers.push_back(modifier->Clone());
}
