#include "sky/VertexObject.h"

#include <algorithm>
#include <cstring>

#include "core/FileReader.h"
#include "platform/gfx/effect/Effect.h"
#include "platform/gfx/image/TextureLoader.h"
#include "render/RenderError.h"
#include "sky/SkyDevice.h"

namespace
{
// The source name and lines under which failed loads are reported, so a
// report can be told apart from the renderer's own.
constexpr const char* kSource = "DynamicSky\\VertexObject";
constexpr int kTextureLine = 50;
constexpr int kEffectLine = 114;
constexpr int kAlternateEffectLine = 149;

template <class T> void ReleaseInto(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}
}

VertexObject::VertexObject() = default;

VertexObject::~VertexObject()
{
    ReleaseInto(m_texture);
    ReleaseInto(m_effect);
    ReleaseInto(m_alternateEffect);
    ReleaseBuffers();
}

HRESULT VertexObject::LoadTexture(const std::string& fileName)
{
    CPFileReader reader(fileName);
    const HRESULT read = reader.Load();
    if (FAILED(read))
        return read;
    GfxTexture* texture = nullptr;
    const HRESULT hr = GfxCreateTextureFromFileInMemoryEx(
        SkyDevice::Get(), reader.GetData(), uint32_t(reader.GetDataSize()), GFX_DEFAULT, GFX_DEFAULT, GFX_DEFAULT, 0,
        GFXFMT_UNKNOWN, GFXPOOL_MANAGED, GFX_DEFAULT, GFX_FILTER_TRIANGLE | GFX_FILTER_DITHER, 0, nullptr, nullptr,
        &texture);
    if (FAILED(hr) || !texture) {
        ReportDeviceError(kSource, kTextureLine, "CreateTextureFromFileInMemoryEx", FAILED(hr) ? hr : E_FAIL);
        return FAILED(hr) ? hr : E_FAIL;
    }
    ReleaseInto(m_texture);
    m_texture = texture;
    return hr;
}

HRESULT VertexObject::LoadEffect(const std::string& fileName)
{
    return LoadEffectInto(m_effect, fileName, kEffectLine);
}

HRESULT VertexObject::LoadAlternateEffect(const std::string& fileName)
{
    return LoadEffectInto(m_alternateEffect, fileName, kAlternateEffectLine);
}

HRESULT VertexObject::LoadEffectInto(GfxEffect*& slot, const std::string& fileName, int reportLine)
{
    ReleaseInto(slot);
    CPFileReader reader(fileName);
    const HRESULT read = reader.Load();
    if (FAILED(read))
        return read;
    GfxEffect* effect = nullptr;
    std::string errors;
    const HRESULT hr = GfxCreateEffect(SkyDevice::Get(), reader.GetData(), uint32_t(reader.GetDataSize()), nullptr,
                                       nullptr, 0, nullptr, &effect, &errors);
    if (FAILED(hr) || !effect) {
        ReportDeviceError(kSource, reportLine, "CreateEffect", FAILED(hr) ? hr : E_FAIL);
        return FAILED(hr) ? hr : E_FAIL;
    }
    GfxHandle technique = nullptr;
    effect->FindNextValidTechnique(nullptr, &technique);
    effect->SetTechnique(technique);
    slot = effect;
    return hr;
}

std::vector<CPVertex>& VertexObject::Drawn()
{
    if (m_drawnIsSource) {
        m_drawn = m_source;
        m_drawnIsSource = false;
    }
    return m_drawn;
}

void VertexObject::MatchDrawnToSource()
{
    if (m_drawnIsSource) {
        Drawn();
        return;
    }
    if (m_drawn.size() == m_source.size())
        return;
    const size_t had = std::min(m_drawn.size(), m_source.size());
    m_drawn.resize(m_source.size());
    std::copy(m_source.begin() + std::ptrdiff_t(had), m_source.end(), m_drawn.begin() + std::ptrdiff_t(had));
}

HRESULT VertexObject::Transform(const MATRIX& matrix)
{
    MatchDrawnToSource();
    for (size_t i = 0; i < m_source.size(); ++i) {
        const VECTOR3 from(m_source[i].x, m_source[i].y, m_source[i].z);
        VECTOR3 to;
        Vec3TransformCoord(&to, &from, &matrix);
        m_drawn[i].x = to.x;
        m_drawn[i].y = to.y;
        m_drawn[i].z = to.z;
    }
    return S_OK;
}

HRESULT VertexObject::SetGeometry(const std::vector<CPVertex>& vertices, const std::vector<uint16_t>& indices,
                                  bool keepDrawn)
{
    GfxDevice* device = SkyDevice::Get();
    EnsureBuffers(device, vertices.size(), indices.size());
    if (&vertices != &m_source)
        m_source = vertices;
    if (!keepDrawn)
        m_drawnIsSource = true;
    else
        MatchDrawnToSource();
    if (&indices != &m_indices)
        m_indices = indices;

    const uint32_t indexBytes = uint32_t(m_indices.size() * sizeof(uint16_t));
    const uint32_t vertexBytes = uint32_t(m_source.size() * kStride);
    void* data = nullptr;
    // The dome gives the same indices every frame: the buffer that already
    // holds them is left alone.
    const bool indicesHeld = m_indexBuffer && indexBytes > 0 && m_indexBuffer->GetValidBegin() == 0 &&
                             m_indexBuffer->GetValidEnd() >= indexBytes && m_indexBuffer->GetData() &&
                             std::memcmp(m_indexBuffer->GetData(), m_indices.data(), indexBytes) == 0;
    if (m_indexBuffer && indexBytes > 0 && !indicesHeld && SUCCEEDED(m_indexBuffer->Lock(0, indexBytes, &data, 0))) {
        std::memcpy(data, m_indices.data(), indexBytes);
        m_indexBuffer->Unlock();
    }
    if (m_vertexBuffer && vertexBytes > 0 && SUCCEEDED(m_vertexBuffer->Lock(0, vertexBytes, &data, 0))) {
        std::memcpy(data, GetDrawnVertices().data(), vertexBytes);
        m_vertexBuffer->Unlock();
    }
    return S_OK;
}

void VertexObject::EnsureBuffers(GfxDevice* device, size_t vertexCount, size_t indexCount)
{
    const bool fits = m_vertexBuffer && m_indexBuffer && m_vertexBuffer->GetLength() >= vertexCount * kStride &&
                      m_indexBuffer->GetLength() >= indexCount * sizeof(uint16_t);
    if (fits || !device)
        return;
    ReleaseBuffers();
    const uint32_t vertices = uint32_t(std::max<size_t>(kMinVertices, vertexCount));
    const uint32_t indices = uint32_t(std::max<size_t>(kMinIndices, indexCount));
    device->CreateVertexBuffer(vertices * kStride, GFXUSAGE_WRITEONLY, kFVF, GFXPOOL_MANAGED, &m_vertexBuffer,
                               nullptr);
    device->CreateIndexBuffer(indices * uint32_t(sizeof(uint16_t)), GFXUSAGE_WRITEONLY, GFXFMT_INDEX16,
                              GFXPOOL_MANAGED, &m_indexBuffer, nullptr);
}

void VertexObject::ReleaseBuffers()
{
    ReleaseInto(m_indexBuffer);
    ReleaseInto(m_vertexBuffer);
}

HRESULT VertexObject::Draw(float) { return SkyDevice::DrawObject(*this); }

void VertexObject::OnDeviceLost()
{
    if (m_effect)
        m_effect->OnLostDevice();
    if (m_alternateEffect)
        m_alternateEffect->OnLostDevice();
}

void VertexObject::OnDeviceReset()
{
    if (m_effect)
        m_effect->OnResetDevice();
    if (m_alternateEffect)
        m_alternateEffect->OnResetDevice();
}
