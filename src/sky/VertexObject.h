#pragma once
// A small self-contained drawable of the sky (the dome, each sky body, the
// volume cloud): its own vertex and index lists, one texture, a main and an
// alternate effect, and a vertex and index buffer pair that it draws from
// through SkyDevice, outside the renderer's queue.
//
// Two vertex lists are kept: the source list as built (model space) and the
// drawn list that is uploaded (Transform writes world positions into it).
// The buffers are made on the first upload with room for 20000 vertices and
// 60000 indices and grow when larger geometry is uploaded.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/GfxDevice.h"
#include "render/DeviceResource.h"
#include "render/Vertex.h"

class GfxEffect;

class VertexObject : public IPDeviceResource
{
public:
    static constexpr uint32_t kFVF = GFXFVF_SCENEVERTEX;
    static constexpr uint32_t kStride = sizeof(CPVertex);
    static constexpr uint32_t kMinVertices = 20000;
    static constexpr uint32_t kMinIndices = 60000;

    VertexObject();
    ~VertexObject() override;
    VertexObject(const VertexObject&) = delete;
    VertexObject& operator=(const VertexObject&) = delete;

    // Each reads the named data file whole (a full path such as
    // "data\textures\sun.tga"). A missing file returns the reader's failure
    // and changes nothing; a file that does not make a texture or effect is
    // reported to the log. A new texture replaces (and releases) the old one
    // only once it was made; an effect slot is emptied before its load.
    HRESULT LoadTexture(const std::string& fileName);
    HRESULT LoadEffect(const std::string& fileName);
    HRESULT LoadAlternateEffect(const std::string& fileName);

    // The source positions through the matrix (with the divide by w) into the
    // drawn list; nothing else of the drawn vertices changes.
    HRESULT Transform(const MATRIX& matrix);
    // Replaces the source list (and the drawn list too unless keepDrawn) and
    // the index list, then copies the drawn vertices and the indices into the
    // buffers. The arguments may be this object's own lists.
    HRESULT SetGeometry(const std::vector<CPVertex>& vertices, const std::vector<uint16_t>& indices,
                        bool keepDrawn);
    // Draws through SkyDevice::DrawObject; the time is not used.
    virtual HRESULT Draw(float time);

    // Device loss and reset reach the effects; the texture and the buffers
    // live in the managed pool and survive.
    void OnDeviceLost() override;
    void OnDeviceReset() override;

    const std::vector<CPVertex>& GetDrawnVertices() const { return m_drawnIsSource ? m_source : m_drawn; }
    const std::vector<CPVertex>& GetSourceVertices() const { return m_source; }
    const std::vector<uint16_t>& GetIndices() const { return m_indices; }
    GfxTexture* GetTexture() const { return m_texture; }
    GfxEffect* GetEffect() const { return m_effect; }
    GfxEffect* GetAlternateEffect() const { return m_alternateEffect; }
    bool GetAlternateFlag() const { return m_useAlternate; }
    void SetAlternateFlag(bool on) { m_useAlternate = on; }
    GfxVertexBuffer* GetVertexBuffer() const { return m_vertexBuffer; }
    GfxIndexBuffer* GetIndexBuffer() const { return m_indexBuffer; }

protected:
    // The drawn list, to change in place.
    std::vector<CPVertex>& Drawn();

    std::vector<CPVertex> m_source;
    std::vector<uint16_t> m_indices;

private:
    std::vector<CPVertex> m_drawn;
    // The drawn list is the source list as it is (the dome's, recoloured and
    // uploaded every frame): no copy is kept until one is changed apart.
    bool m_drawnIsSource = false;

    // The drawn list must hold one vertex per source vertex: one that is
    // short takes the missing ones from the source, one that is long is cut.
    void MatchDrawnToSource();
    HRESULT LoadEffectInto(GfxEffect*& slot, const std::string& fileName, int reportLine);
    // Makes both buffers anew when either is missing or too small.
    void EnsureBuffers(GfxDevice* device, size_t vertexCount, size_t indexCount);
    void ReleaseBuffers();

    GfxTexture* m_texture = nullptr;
    GfxEffect* m_effect = nullptr;
    GfxEffect* m_alternateEffect = nullptr;
    bool m_useAlternate = false;
    GfxVertexBuffer* m_vertexBuffer = nullptr;
    GfxIndexBuffer* m_indexBuffer = nullptr;
};
