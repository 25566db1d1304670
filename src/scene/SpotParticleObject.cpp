#include "scene/SpotParticleObject.h"

#include <cmath>

#include "render/Camera.h"

CPSpotParticleObject::CPSpotParticleObject() { m_quads.reserve(kFirstParticles); }

void CPSpotParticleObject::Emit(Particle particle)
{
    // Turned about z first, then y, then x, then moved.
    MATRIX rz, ry, rx, move, decal;
    MatrixRotationZ(&rz, particle.velocity.z);
    MatrixRotationY(&ry, particle.velocity.y);
    MatrixRotationX(&rx, particle.velocity.x);
    MatrixTranslation(&move, particle.position.x, particle.position.y, particle.position.z);
    decal = rz * ry * rx * move;

    const float s = particle.size;
    const VECTOR3 corners[4] = {{-s, -s, kLift}, {s, -s, kLift}, {s, s, kLift}, {-s, s, kLift}};
    float u[4] = {0.0f, 1.0f, 1.0f, 0.0f}, v[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    if (HasAtlas())
        CellCorners(0, u, v);
    Quad quad;
    for (int k = 0; k < 4; ++k) {
        VECTOR3 position;
        Vec3TransformCoord(&position, &corners[k], &decal);
        PutVertex(quad[k], position, 0xffffffffu, u[k], v[k]);
    }
    m_quads.push_back(quad);
    CPParticleObject::Emit(std::move(particle));
}

void CPSpotParticleObject::DropAll()
{
    CPParticleObject::DropAll();
    m_quads.clear();
}

void CPSpotParticleObject::Update(float dt)
{
    std::vector<Particle>& particles = GetParticles();
    const CPPerspectiveCamera* camera = GetCurrentCamera();
    const VECTOR3 lookAt = camera ? camera->GetTarget() : VECTOR3();
    size_t kept = 0;
    for (size_t i = 0; i < particles.size(); ++i) {
        Particle& p = particles[i];
        const bool far = camera && (std::fabs(p.position.x - lookAt.x) > kKeepDistance ||
                                    std::fabs(p.position.y - lookAt.y) > kKeepDistance);
        if (far || p.age > p.lifetime)
            continue;
        p.age += dt;
        if (kept != i) {
            particles[kept] = std::move(p);
            m_quads[kept] = m_quads[i];
        }
        ++kept;
    }
    particles.resize(kept);
    m_quads.resize(kept);
    SetActive(!particles.empty());
}

void CPSpotParticleObject::WriteVertices(CPVertex* vertices, uint16_t* indices, uint16_t base, bool)
{
    const size_t drawn = DrawnCount();
    const std::vector<Particle>& particles = GetParticles();
    for (size_t i = 0; i < drawn; ++i) {
        const Particle& p = particles[i];
        Quad& quad = m_quads[i];
        GfxColor colour = 0xffffffffu;
        if (p.fade && p.age >= 0.6f * p.lifetime) {
            // The decal darkens and becomes transparent together.
            uint32_t level = 0;
            if (p.age < p.lifetime) {
                const float scaled = (p.lifetime - p.age) * 256.0f / p.lifetime * 2.5f;
                level = scaled >= 255.0f ? 255u : scaled > 0.0f ? static_cast<uint32_t>(scaled) : 0u;
            }
            colour = level << 24 | level << 16 | level << 8 | level;
        }
        float u[4], v[4];
        if (HasAtlas())
            CellCorners(CellOf(p), u, v);
        for (int k = 0; k < 4; ++k) {
            quad[k].diffuse = colour;
            if (HasAtlas()) {
                quad[k].u0 = quad[k].u1 = u[k];
                quad[k].v0 = quad[k].v1 = v[k];
            }
            vertices[4 * i + k] = quad[k];
        }
        WriteQuadIndices(indices + 6 * i, static_cast<uint16_t>(base + 4 * i), false);
    }
}
