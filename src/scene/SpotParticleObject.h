#pragma once
// A ground-decal template of "Data\spots.dat": flat quads fixed in the world
// (skid marks, scorch marks) built once when a spot is emitted, darkening
// and fading out towards the end of their life, and dropped once the
// camera's look-at point is more than 10 units away on x or y.
#include <array>
#include <vector>

#include "scene/ParticleObject.h"

class CPSpotParticleObject : public CPParticleObject
{
public:
    // How far from the camera's look-at point (on x or on y) a spot lives.
    static constexpr float kKeepDistance = 10.0f;
    // How far above its position a spot lies, so it does not fight the ground.
    static constexpr float kLift = 0.03f;

    using Quad = std::array<CPVertex, 4>;

    // With room for as many quads as the template has for particles.
    CPSpotParticleObject();

    // The stored quads, coloured by age; indices included.
    void WriteVertices(CPVertex* vertices, uint16_t* indices, uint16_t base, bool staticAppend) override;
    // Ages the spots and drops the dead and the far; spots neither move nor
    // grow. With no current camera no spot counts as far.
    void Update(float dt) override;
    // Builds the decal: the particle's velocity holds its rotation angles
    // about x, y and z; the size is its half side.
    void Emit(Particle particle) override;

    const std::vector<Quad>& GetQuads() const { return m_quads; }

protected:
    void DropAll() override;

private:
    std::vector<Quad> m_quads; // one per particle, in the same order
};
