#pragma once
// A sky body: a textured square (a sun, a moon) on a circle about the sky's
// centre, its face turned toward the centre. The day cycle gives it an orbit
// angle and a scale every frame, and picks one of its two effects and
// whether it steps to its next texture when a block starts.
#include <string>
#include <vector>

#include "sky/VertexObject.h"

class SkyBody : public VertexObject
{
public:
    static constexpr GfxColor kQuadColour = 0xff000014u;

    SkyBody();

    void SetEffectNames(const std::string& first, const std::string& second);
    void AppendTextureName(const std::string& name);
    // The orbit axis (normalised here) and the orientation that takes +z onto
    // it. An axis along +z keeps the identity, one along -z turns half a turn
    // about x; a zero axis is taken as +z.
    void SetAxis(const VECTOR3& axis);
    void SetHalfSizeRadiusPhase(float radius, float phaseRadians);

    // The quad of half-size h in the xz plane, then texture 0 and the second
    // effect.
    void BuildQuad(float halfSize);
    // Effect k (0 or 1; other values are taken as the nearer of the two).
    void SelectEffect(int index);
    // The next texture name, wrapping; nothing with no names.
    void NextTexture();
    // Alpha of the four drawn vertices: a << 24 | 0x14.
    void SetAlpha(int alpha);

    void SetOrbitAngle(float radians) { m_orbitAngle = radians; }
    void SetScale(float scale) { m_scale = scale; }

    // Places the quad for its orbit angle and scale, uploads and draws it.
    HRESULT Draw(float time) override;

    // The place the last Draw computed (zero before the first).
    const VECTOR3& GetPosition() const { return m_position; }
    const VECTOR3& GetAxis() const { return m_axis; }
    const MATRIX& GetOrientation() const { return m_orientation; }
    float GetRadius() const { return m_radius; }
    float GetPhase() const { return m_phase; }
    float GetOrbitAngle() const { return m_orbitAngle; }
    float GetScale() const { return m_scale; }
    int GetEffectIndex() const { return m_effectIndex; }
    int GetTextureIndex() const { return m_textureIndex; }
    const std::vector<std::string>& GetTextureNames() const { return m_textureNames; }
    const std::string& GetEffectName(int index) const { return m_effectNames[index == 0 ? 0 : 1]; }
    // The world matrix of the last Draw.
    const MATRIX& GetWorld() const { return m_world; }

private:
    VECTOR3 m_axis;
    VECTOR3 m_position;
    float m_radius = 0.0f;
    std::string m_effectNames[2];
    int m_effectIndex = 0;
    float m_phase = 0.0f;
    float m_orbitAngle = 0.0f;
    float m_scale = 0.0f;
    std::vector<std::string> m_textureNames;
    int m_textureIndex = 0;
    MATRIX m_orientation;
    MATRIX m_world;
};

// The rotation about axis by angle (the math library's own), except that an
// axis too short to give a direction turns about fallback instead: angle 0
// gives the identity either way, and half a turn stays a turn, not a mirror.
MATRIX SkyRotation(const VECTOR3& axis, float angle, const VECTOR3& fallback);
