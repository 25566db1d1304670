#include "scene/ParticleObject.h"

#include <algorithm>
#include <cmath>

#include "core/GlobalTimer.h"
#include "render/Camera.h"
#include "scene/ParticlesManager.h"

namespace
{

// Where a camera-facing quad's corners go: the camera's right and up axes
// in world space. Without a camera both are zero, so every corner lands on
// its particle.
struct ViewBasis {
    bool hasCamera = false;
    VECTOR3 right;
    VECTOR3 up;
    VECTOR3 eye;
};

ViewBasis CurrentViewBasis()
{
    ViewBasis basis;
    if (const CPPerspectiveCamera* camera = GetCurrentCamera()) {
        // The orientation matrix takes camera space to world space.
        const MATRIX& toWorld = camera->GetInverseView();
        basis.hasCamera = true;
        basis.right = VECTOR3(toWorld.m[0][0], toWorld.m[0][1], toWorld.m[0][2]);
        basis.up = VECTOR3(toWorld.m[1][0], toWorld.m[1][1], toWorld.m[1][2]);
        basis.eye = camera->GetEye();
    }
    return basis;
}

const float kQuadX[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
const float kQuadY[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
const float kPlainU[4] = {0.0f, 1.0f, 1.0f, 0.0f};
const float kPlainV[4] = {0.0f, 0.0f, 1.0f, 1.0f};

// Unit length, or false when the vector has (almost) none.
bool Normalise(VECTOR3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 1e-6f) || !std::isfinite(length))
        return false;
    v /= length;
    return true;
}

float Length(const VECTOR3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

bool IsZero(const VECTOR3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

} // namespace

CPParticleObject::CPParticleObject() : CPRenderObject(nullptr)
{
    m_particles.reserve(kFirstParticles);
    m_pending.reserve(kFirstPending);
}

void CPParticleObject::PutVertex(CPVertex& out, const VECTOR3& position, GfxColor colour, float u, float v)
{
    out.x = position.x;
    out.y = position.y;
    out.z = position.z;
    out.nx = 0.0f;
    out.ny = 0.0f;
    out.nz = 1.0f;
    out.diffuse = colour;
    out.specular = 0;
    out.u0 = u;
    out.v0 = v;
    out.u1 = u;
    out.v1 = v;
}

void CPParticleObject::WriteQuadIndices(uint16_t* indices, uint16_t base, bool facing)
{
    static const uint16_t kFacing[6] = {0, 2, 1, 0, 3, 2};
    static const uint16_t kFlat[6] = {0, 1, 2, 0, 2, 3};
    const uint16_t* order = facing ? kFacing : kFlat;
    for (int k = 0; k < 6; ++k)
        indices[k] = static_cast<uint16_t>(base + order[k]);
}

CPParticleObject::~CPParticleObject() = default;

uint32_t CPParticleObject::ChannelByte(float value)
{
    const float scaled = value * 255.0f;
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return static_cast<uint32_t>(scaled);
}

void CPParticleObject::SetAtlas(int32_t columns, int32_t rows, int32_t frames)
{
    m_columns = std::max(columns, 1);
    m_rows = std::max(rows, 1);
    m_frames = frames;
    m_atlas = (m_columns != 1 || m_rows != 1) ? 1 : 0;
    m_cells = static_cast<int64_t>(m_columns) * m_rows;
    m_cellWidth = 1.0f / static_cast<float>(m_columns);
    m_cellHeight = 1.0f / static_cast<float>(m_rows);
}

void CPParticleObject::GetCellOffset(int64_t cell, float* u, float* v) const
{
    *u = static_cast<float>(cell % m_columns) * m_cellWidth;
    *v = static_cast<float>(cell / m_columns) * m_cellHeight;
}

int64_t CPParticleObject::CellOf(const Particle& particle) const
{
    const double played = std::floor(static_cast<double>(particle.atlasRate) * particle.age);
    if (!(played > 0.0) || !std::isfinite(played))
        return 0;
    return static_cast<int64_t>(std::fmod(played, static_cast<double>(m_cells)));
}

void CPParticleObject::CellCorners(int64_t cell, float u[4], float v[4]) const
{
    float u0 = 0.0f, v0 = 0.0f;
    GetCellOffset(cell, &u0, &v0);
    const float u1 = u0 + m_cellWidth, v1 = v0 + m_cellHeight;
    u[0] = u0, v[0] = v0;
    u[1] = u1, v[1] = v0;
    u[2] = u1, v[2] = v1;
    u[3] = u0, v[3] = v1;
}

void CPParticleObject::SetKeys(std::vector<ParticleKey> keys)
{
    m_keys = std::move(keys);
    m_keyed = m_keys.empty() ? 0 : 1;
}

ParticleKey CPParticleObject::EvaluateKeys(float t) const
{
    const size_t n = m_keys.size();
    if (n == 0)
        return ParticleKey{};
    if (n == 1 || t <= 0.0f)
        return m_keys.front();
    if (!(t < 1.0f))
        return m_keys.back();
    const float scaled = t * static_cast<float>(n - 1);
    const size_t i = std::min(static_cast<size_t>(scaled), n - 2);
    const float f = scaled - static_cast<float>(i);
    const ParticleKey& a = m_keys[i];
    const ParticleKey& b = m_keys[i + 1];
    return ParticleKey{a.alpha + f * (b.alpha - a.alpha), a.red + f * (b.red - a.red),
                       a.green + f * (b.green - a.green), a.blue + f * (b.blue - a.blue),
                       a.size + f * (b.size - a.size)};
}

void CPParticleObject::Emit(Particle particle)
{
    std::vector<Particle>& into = m_updating ? m_pending : m_particles;
    into.push_back(std::move(particle));
    Particle& added = into.back();
    added.previousPosition = added.position;
    added.atlasRate = added.lifetime > 0.0f ? static_cast<float>(m_cells) / added.lifetime : 0.0f;
    m_active = 1;
}

void CPParticleObject::Clear()
{
    if (m_updating) {
        m_clearRequested = true;
        return;
    }
    DropAll();
}

void CPParticleObject::DropAll()
{
    m_particles.clear();
    m_pending.clear();
    m_active = 0;
}

void CPParticleObject::SendChained(std::unique_ptr<ParticleSpawnInfo> chained, const VECTOR3& position, bool relative)
{
    if (relative)
        chained->position += position;
    else
        chained->position = position;
    if (CPParticlesManager* manager = GetParticlesManager())
        manager->SpawnParticleSystem(*chained);
}

void CPParticleObject::Update(float dt)
{
    m_updating = true;
    const size_t count = m_particles.size();
    size_t kept = 0;
    for (size_t i = 0; i < count && !m_clearRequested; ++i) {
        // Spawns and callbacks below may emit into this template: those
        // particles wait in m_pending, so this element stays where it is.
        Particle& p = m_particles[i];
        if (p.alignToMotion && p.velocity.x != 0.0f && p.velocity.y != 0.0f && p.velocity.z != 0.0f)
            p.lastVelocity = p.velocity;
        p.velocity += p.acceleration * dt;
        p.position += p.velocity * dt;
        p.size += p.growth * dt;

        if (p.chained && p.age > p.lifetime * 0.5f)
            SendChained(std::move(p.chained), p.position, true);

        bool dies = p.age > p.lifetime;
        if (!dies) {
            p.age += dt;
            IPMMObject* owner = p.callback ? p.owner.Get() : nullptr;
            // An owner that is gone has nothing left to do with it.
            if (p.callback && (owner || !p.owner.WasGiven())) {
                const float age = p.age;
                p.callback(owner, &p);
                // The callback ends a particle by setting its age; it goes
                // now rather than being drawn once at that age.
                dies = p.age != age && p.age >= kParticleKillAge;
            }
        }
        if (dies) {
            if (p.chained)
                SendChained(std::move(p.chained), p.position, false);
            continue;
        }
        if (kept != i)
            m_particles[kept] = std::move(p);
        ++kept;
    }
    m_updating = false;
    if (m_clearRequested) {
        m_clearRequested = false;
        DropAll();
        return;
    }
    m_particles.erase(m_particles.begin() + static_cast<std::ptrdiff_t>(kept),
                      m_particles.begin() + static_cast<std::ptrdiff_t>(count));
    for (Particle& p : m_pending)
        m_particles.push_back(std::move(p));
    m_pending.clear();
    m_active = m_particles.empty() ? 0 : 1;
}

void CPParticleObject::WriteVertices(CPVertex* vertices, uint16_t* indices, uint16_t base, bool)
{
    const ViewBasis view = CurrentViewBasis();
    const size_t drawn = DrawnCount();
    for (size_t i = 0; i < drawn; ++i) {
        const Particle& p = m_particles[i];
        CPVertex* quad = vertices + 4 * i;
        const uint16_t b = static_cast<uint16_t>(base + 4 * i);

        // Size keeps growing in Update too, so a quad grows at twice the rate.
        float size = p.size + p.growth * p.age;
        GfxColor colour = 0xffffffffu;
        if (m_keyed) {
            const float t = p.lifetime > 0.0f ? p.age / p.lifetime : 1.0f;
            const ParticleKey key = EvaluateKeys(t);
            colour = ChannelByte(key.alpha) << 24 | ChannelByte(key.red) << 16 | ChannelByte(key.green) << 8 |
                     ChannelByte(key.blue);
            size = key.size;
        } else if (p.fade) {
            uint32_t alpha = 0;
            if (p.age < p.lifetime) {
                const float level = (p.lifetime - p.age) * 256.0f / p.lifetime;
                alpha = level >= 255.0f ? 255u : level > 0.0f ? static_cast<uint32_t>(level) : 0u;
            }
            colour = alpha << 24 | 0x00ffffffu;
        }

        bool streak = false;
        if (!m_atlas && p.alignToMotion && view.hasCamera) {
            VECTOR3 along = p.position - p.previousPosition;
            const float speed = IsZero(p.velocity) ? Length(p.lastVelocity) : Length(p.velocity);
            if (Normalise(along)) {
                const VECTOR3 a = p.position;
                const VECTOR3 b2 = a + along * (size * speed * 5.0f);
                VECTOR3 side;
                const VECTOR3 toParticle = a - view.eye;
                const VECTOR3 length = b2 - a;
                Vec3Cross(&side, &toParticle, &length);
                if (Normalise(side)) {
                    streak = true;
                    const VECTOR3 s = side * size;
                    PutVertex(quad[0], a - s, colour, 0.0f, 0.0f);
                    PutVertex(quad[1], a + s, colour, 1.0f, 0.0f);
                    PutVertex(quad[2], b2 + s, colour, 1.0f, 1.0f);
                    PutVertex(quad[3], b2 - s, colour, 0.0f, 1.0f);
                }
            }
        }
        if (!streak) {
            // A streak without a direction falls back to the facing quad.
            VECTOR3 right = view.right, up = view.up;
            if (p.rotation != 0.0f) {
                const float c = std::cos(p.rotation), s = std::sin(p.rotation);
                right = view.right * c + view.up * s;
                up = view.up * c - view.right * s;
            }
            float u[4] = {}, v[4] = {};
            if (m_atlas)
                CellCorners(CellOf(p), u, v);
            for (int k = 0; k < 4; ++k) {
                if (!m_atlas) {
                    u[k] = kPlainU[k];
                    v[k] = kPlainV[k];
                }
                const VECTOR3 corner = p.position + right * (kQuadX[k] * size) + up * (kQuadY[k] * size);
                PutVertex(quad[k], corner, colour, u[k], v[k]);
            }
        }
        WriteQuadIndices(indices + 6 * i, b, !streak);
    }
    if (g_DeltaTime > 0.0f)
        for (Particle& p : m_particles)
            p.previousPosition = p.position;
}
