#pragma once
// The lightning strike: a beam that grows from where it was launched along
// its direction at its speed, drawn as a camera-facing quad from the start
// to its tip. It strikes the first participant its tip meets (a spark shot
// is fired there) or is over after 20 units.
//
// A lightning is made and launched directly (the scripts' StartLighting),
// never fired from a prototype: it cannot be cloned. The shot manager steps
// it on its live list; a script that also strikes it in the same frame gets
// the same answer (a strike advances once per frame).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "render/Vertex.h"
#include "vehicles/Shot.h"

class CPLightning : public CPShot
{
public:
    // The beam is over beyond this length.
    static constexpr float kMaxTravel = 20.0f;
    // SetParams reads this many entries.
    static constexpr size_t kParamCount = 9;

    explicit CPLightning(const std::string& name);

    size_t GetSize() const override { return sizeof(*this); }

    // Null: a lightning is never fired from a pool.
    CPShot* Clone() const override { return nullptr; }
    // One strike; true while the beam is still growing.
    bool Update() override;
    // At least nine entries: 2 the speed, 4 the beam's half width, 5 its
    // texture, 6 its effect, 7 its pass key, 8 the shot fired where it
    // strikes (1, 3 and 9 take no part). A lightning has no launch sound.
    void SetParams(const std::vector<std::string>& params) override;
    // The beam starts at the position; the direction is made unit length.
    void Launch(const VECTOR3& position, const VECTOR3& direction, float value, CPGameObject* owner) override;

    // 1 while growing, 0 on the frame it strikes a participant (hit is then
    // the participant's object that takes the hit), -1 once over. Advances
    // once per frame; later calls in the frame answer the same.
    int32_t Strike(CPSmartPtr<CPGameObject>& hit);

    float GetSpeed() const { return m_speed; }
    float GetTravelled() const { return m_travelled; }
    const std::string& GetHitShotName() const { return m_hitShotName; }
    const std::string& GetTextureName() const { return m_textureName; }
    const std::string& GetEffectName() const { return m_effectName; }
    int32_t GetPassKey() const { return m_passKey; }
    const VECTOR3& GetStart() const { return m_start; }
    // Where the beam's tip is.
    const VECTOR3& GetTip() const { return GetLaunchPosition(); }
    float GetHalfWidth() const { return m_halfWidth; }
    CPRenderObject* GetBeam() const { return m_beam; }
    // The beam's four corners: start + side, tip + side, tip - side,
    // start - side.
    const std::array<CPVertex, 4>& GetBeamVertices() const { return m_corners; }

private:
    int32_t Advance(CPSmartPtr<CPGameObject>& hit);
    void BuildBeam();

    float m_speed = 0.0f;
    float m_travelled = 0.0f;
    std::string m_hitShotName;
    std::string m_textureName;
    std::string m_effectName;
    int32_t m_passKey = 0;
    VECTOR3 m_start;
    float m_halfWidth = 0.0f;
    CPRenderObject* m_beam = nullptr; // the shot's drawable
    std::array<CPVertex, 4> m_corners{};
    VECTOR3 m_direction;
    // The last strike's frame, answer and participant (by serial).
    int32_t m_strikeFrame = -1;
    int32_t m_strikeResult = 1;
    int32_t m_strikeHitSerial = 0;
};
