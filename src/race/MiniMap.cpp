#include "race/MiniMap.h"

#include <algorithm>

#include "core/GlobalTimer.h"
#include "core/Settings.h"
#include "render/Material.h"
#include "render/MaterialManager.h"
#include "scene/GameObject.h"
#include "scene/RenderObjectManager.h"

namespace
{
// The pass key base the map model is loaded with.
constexpr int32_t kModelPassKey = 200;
constexpr float kQuarterTurn = 1.5708f;
} // namespace

CPMiniMap::CPMiniMap() = default;

CPMiniMap::~CPMiniMap() = default;

void CPMiniMap::Init(int32_t levelNumber, float extentX, float extentY)
{
    m_zoom = kZoom;
    m_textureNames = {"mapblur.tga"};
    if (levelNumber >= 1 && levelNumber <= 12) {
        const int32_t map = (levelNumber - 1) % 4 + 1;
        m_textureNames.push_back("level" + std::to_string(map) + "\\map.tga");
        if (map == 4)
            m_zoom = kCloseZoom;
    }
    m_textureNames.push_back("mapblur2.tga");
    if (CPMaterialManager* materials = GetMaterialManager())
        m_material = materials->GetMaterial(kPassKey, "interface3.fx", m_textureNames);

    // A level without extents still divides by something.
    const float size = std::max(extentX, extentY);
    m_sizeX = m_sizeY = size > 0.0f ? size : 1.0f;
    m_left = kLeft;
    m_top = float(screenHeight) - kQuadSize - kLeft;

    m_arrow = nullptr;
    m_checkpoint = nullptr;
    m_mapModel.reset();
    if (CPRenderObjectManager* library = GetRenderObjectManager())
        m_mapModel.reset(library->LoadRenderObject("minimap_obj.rdf", kModelPassKey));
    if (m_mapModel) {
        m_arrow = m_mapModel->FindChild("arrow");
        m_checkpoint = m_mapModel->FindChild("checkpoint");
        for (CPGameObject* part : {m_arrow.Get(), m_checkpoint.Get()})
            if (part)
                part->SetVisible(0);
    }
}

void CPMiniMap::SetCentre(const VECTOR3& position, float angle)
{
    m_centreU = m_sizeX / 2 + position.x;
    m_centreV = m_sizeY / 2 + position.y;
    m_angle = angle;
}

void CPMiniMap::SetMarker(CPGameObject* marker) { m_markerSerial = marker ? marker->GetSerial() : 0; }

CPGameObject* CPMiniMap::GetMarker() const
{
    return m_markerSerial ? ObjectRegistry::FindAs<CPGameObject>(m_markerSerial) : nullptr;
}

bool CPMiniMap::IsHidden() const { return g_TimeScale == 0.0f; }

void CPMiniMap::WriteVertices(CPVertex* vertices, uint16_t* indices, uint16_t base, bool)
{
    if (IsHidden())
        return;
    MATRIX rotation, translation, transform;
    MatrixRotationZ(&rotation, m_angle + kQuarterTurn);
    MatrixTranslation(&translation, m_centreU / m_sizeX, m_centreV / m_sizeY, 0.0f);
    MatrixMultiply(&transform, &rotation, &translation);

    const float z = m_zoom;
    const float right = m_left + kQuadSize, bottom = m_top + kQuadSize;
    struct Corner {
        float x, y, mapU, mapV, maskU, maskV;
    } const corners[4] = {
        {right, m_top, z, -z, 1, 0},
        {m_left, m_top, -z, -z, 0, 0},
        {m_left, bottom, -z, z, 0, 1},
        {right, bottom, z, z, 1, 1},
    };
    for (int i = 0; i < 4; ++i) {
        const Corner& c = corners[i];
        const VECTOR2 local(c.mapU, c.mapV);
        VECTOR2 map;
        Vec2TransformCoord(&map, &local, &transform);
        // The whole vertex: the effect modulates by the diffuse colour, and
        // a ring slot holds whatever was drawn from it before.
        CPVertex& v = vertices[i];
        v = CPVertex();
        v.x = c.x;
        v.y = c.y;
        v.diffuse = 0xffffffff;
        v.u0 = map.x;
        v.v0 = map.y;
        v.u1 = c.maskU;
        v.v1 = c.maskV;
    }
    const uint16_t order[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
        indices[i] = uint16_t(base + order[i]);
}

CPSmartPtr<CPMaterial> CPMiniMap::GetMaterial() { return m_material; }
