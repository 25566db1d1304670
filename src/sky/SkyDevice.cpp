#include "sky/SkyDevice.h"

#include "platform/gfx/effect/Effect.h"
#include "render/Render.h"
#include "sky/VertexObject.h"

namespace
{
GfxDevice* g_device = nullptr;

HRESULT DrawTriangles(GfxDevice* device, const VertexObject& object)
{
    const uint32_t vertices = uint32_t(object.GetDrawnVertices().size());
    const uint32_t triangles = uint32_t(object.GetIndices().size() / 3);
    if (triangles == 0)
        return S_OK; // nothing to draw is not a failure
    return device->DrawIndexedPrimitive(GFXPT_TRIANGLELIST, 0, 0, vertices, 0, triangles);
}
}

GfxDevice* SkyDevice::Get() { return g_device ? g_device : GetRenderDevice(); }

void SkyDevice::Set(GfxDevice* device) { g_device = device; }

HRESULT SkyDevice::DrawObject(const VertexObject& object)
{
    GfxDevice* device = Get();
    if (!device || !object.GetVertexBuffer() || !object.GetIndexBuffer())
        return E_FAIL;
    device->SetFVF(VertexObject::kFVF);
    device->SetIndices(object.GetIndexBuffer());
    device->SetStreamSource(0, object.GetVertexBuffer(), 0, VertexObject::kStride);

    GfxEffect* effect = object.GetAlternateFlag() ? object.GetAlternateEffect() : object.GetEffect();
    if (!effect)
        return object.GetAlternateFlag() ? E_FAIL : DrawTriangles(device, object);

    effect->SetTexture("tex0", object.GetTexture());
    uint32_t passes = 0;
    HRESULT result = E_FAIL;
    if (SUCCEEDED(effect->Begin(&passes, 0))) {
        for (uint32_t pass = 0; pass < passes; ++pass) {
            effect->BeginPass(pass);
            result = DrawTriangles(device, object);
            effect->EndPass();
        }
        effect->End();
    }
    return result;
}
