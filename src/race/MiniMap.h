#pragma once
// The race's minimap: a square map of the level in the lower left corner of
// the screen. It is one 200 x 200 quad whose texture coordinates, not its
// position, move: every frame the race update centres it on the followed car
// and turns it with the car's heading, so the car always points up the
// screen. The map picture is one of four level textures chosen by the level
// number, framed by two blur masks that a second pair of coordinates lays
// over the quad once ("interface3.fx" combines them).
//
// The level owns the minimap and submits it to the renderer's root block; it
// is never attached to a game object. It owns the tree it loads from
// "minimap_obj.rdf".
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/SmartPtr.h"
#include "platform/gfx/math/Math3D.h"
#include "render/RenderNode.h"

class CPGameObject;
class CPMaterial;

class CPMiniMap : public IPRenderNode
{
public:
    static constexpr float kQuadSize = 200.0f;
    static constexpr float kLeft = 40.0f;
    static constexpr int32_t kPassKey = 198;
    static constexpr float kZoom = 0.175f;
    // Levels 4, 8 and 12 are larger: their map is shown closer.
    static constexpr float kCloseZoom = 0.07f;

    CPMiniMap();
    ~CPMiniMap() override;
    CPMiniMap(const CPMiniMap&) = delete;
    CPMiniMap& operator=(const CPMiniMap&) = delete;

    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPMiniMap"; }

    // Sets up the textures and material for the level number (1 to 12; any
    // other number shows the masks without a map), the map's size from the
    // level's extents, the quad's place from the screen height, and the
    // hidden arrow and checkpoint parts of "minimap_obj.rdf".
    void Init(int32_t levelNumber, float extentX, float extentY);
    // Centres the map on the position and turns it with the heading
    // (radians); the race update calls it every frame.
    void SetCentre(const VECTOR3& position, float angle);
    // The mission checkpoint on show (the minimap keeps it; nothing draws
    // it yet). Held by its serial: a marker deleted since reads as null.
    void SetMarker(CPGameObject* marker);

    // The map belongs to the running race: while the game is paused (the
    // time scale 0, SetTemp) it is hidden, as the race display is, and
    // draws nothing.
    bool IsHidden() const;

    // --- IPRenderNode ---
    int32_t GetVertexCount() override { return IsHidden() ? 0 : 4; }
    int32_t GetIndexCount() override { return IsHidden() ? 0 : 6; }
    // Four vertices from the upper right corner round to the lower right,
    // and the two triangles (base, +1, +2) and (base, +2, +3); nothing
    // while hidden.
    void WriteVertices(CPVertex* vertices, uint16_t* indices, uint16_t base, bool staticAppend) override;
    CPSmartPtr<CPMaterial> GetMaterial() override;

    float GetCentreU() const { return m_centreU; }
    float GetCentreV() const { return m_centreV; }
    float GetSizeX() const { return m_sizeX; }
    float GetSizeY() const { return m_sizeY; }
    float GetAngle() const { return m_angle; }
    float GetLeft() const { return m_left; }
    float GetTop() const { return m_top; }
    float GetZoom() const { return m_zoom; }
    const std::vector<std::string>& GetTextureNames() const { return m_textureNames; }
    CPGameObject* GetMapModel() const { return m_mapModel.get(); }
    CPGameObject* GetArrow() const { return m_arrow.Get(); }
    CPGameObject* GetCheckpoint() const { return m_checkpoint.Get(); }
    CPGameObject* GetMarker() const;

private:
    float m_centreU = 0.0f, m_centreV = 0.0f;
    float m_sizeX = 1.0f, m_sizeY = 1.0f;
    float m_angle = 0.0f;
    float m_left = kLeft, m_top = 0.0f;
    std::unique_ptr<CPGameObject> m_mapModel;
    CPSmartPtr<CPGameObject> m_arrow;
    CPSmartPtr<CPGameObject> m_checkpoint;
    int32_t m_markerSerial = 0;
    CPSmartPtr<CPMaterial> m_material;
    float m_zoom = kZoom;
    std::vector<std::string> m_textureNames;
};
