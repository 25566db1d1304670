#pragma once
// A particle template of "Data\particles.dat": a render object with one
// material that keeps every live particle of its kind and writes them all,
// four vertices and six indices each, into a render block in one batch.
// Particles are camera-facing quads, streaks stretched along their motion,
// or cells of a texture atlas; keys or a fade give them colour and size.
//
// Particles live in one array in emission order: an update moves the
// survivors down in place and keeps the array's storage, so a frame
// allocates nothing unless more particles live than ever before; the array
// starts with room for kFirstParticles (a few bursts of a shot).
//
// Ownership: the particles manager owns its templates; a template owns its
// particles (and their chained requests).
#include <cstdint>
#include <vector>

#include "scene/Particle.h"
#include "scene/ParticleFiles.h"
#include "scene/RenderObject.h"

class CPPerspectiveCamera;

class CPParticleObject : public CPRenderObject
{
public:
    // The most particles one template draws per frame: their vertices must
    // fit one buffer pair of the render block (16-bit indices).
    static constexpr size_t kMaxDrawnParticles = 65535 / 4;
    // The room a template starts with, and the room for those emitted
    // while it updates.
    static constexpr size_t kFirstParticles = 64;
    static constexpr size_t kFirstPending = 8;

    CPParticleObject();
    ~CPParticleObject() override;

    // Particles are always written into the render block's ring.
    bool HasOwnBuffers() const override { return false; }
    void SetOwnBuffers(bool) override {}
    int32_t GetVertexCount() override { return static_cast<int32_t>(DrawnCount() * 4); }
    int32_t GetIndexCount() override { return static_cast<int32_t>(DrawnCount() * 6); }
    // Camera-facing quads, streaks or atlas cells, indices included. With
    // no current camera every quad collapses onto its particle.
    void WriteVertices(CPVertex* vertices, uint16_t* indices, uint16_t base, bool staticAppend) override;
    // WriteVertices writes the indices.
    void WriteIndices(uint16_t*, int32_t, uint16_t*, uint16_t*) override {}

    // Moves, grows and ages every particle, sends chained requests at half
    // life, runs the callbacks and removes the dead.
    virtual void Update(float dt);
    // Appends the particle (its previous position is its position, its atlas
    // plays once over its lifetime) and marks the template active.
    virtual void Emit(Particle particle);
    // Removes every particle; the template becomes inactive.
    void Clear();

    bool IsActive() const { return m_active != 0; }
    size_t GetParticleCount() const { return m_particles.size(); }
    const std::vector<Particle>& GetParticles() const { return m_particles; }
    std::vector<Particle>& GetParticles() { return m_particles; }

    // Columns and rows below 1 read as 1; 1 x 1 is no atlas.
    void SetAtlas(int32_t columns, int32_t rows, int32_t frames);
    bool HasAtlas() const { return m_atlas != 0; }
    int32_t GetColumns() const { return m_columns; }
    int32_t GetRows() const { return m_rows; }
    int32_t GetFrameCount() const { return m_frames; }
    int64_t GetCellCount() const { return m_cells; }
    // The texture offset of a cell (row by row, columns first).
    void GetCellOffset(int64_t cell, float* u, float* v) const;
    // The cell a particle shows at its age.
    int64_t CellOf(const Particle& particle) const;

    // Keys drive colour and size when there is at least one.
    void SetKeys(std::vector<ParticleKey> keys);
    const std::vector<ParticleKey>& GetKeys() const { return m_keys; }
    bool IsKeyed() const { return m_keyed != 0; }
    // The keys at t (0 birth, 1 death), evenly spaced over the life.
    ParticleKey EvaluateKeys(float t) const;
    void SetFlag(uint8_t flag) { m_flag = flag ? 1 : 0; }
    uint8_t GetFlag() const { return m_flag; }

    // A colour channel from 0..1 to a byte: times 255, truncated, clamped.
    static uint32_t ChannelByte(float value);

protected:
    size_t DrawnCount() const { return m_particles.size() < kMaxDrawnParticles ? m_particles.size() : kMaxDrawnParticles; }
    bool IsUpdating() const { return m_updating; }
    // Removes everything now; spots drop their quads too.
    virtual void DropAll();
    void SetActive(bool active) { m_active = active ? 1 : 0; }
    // The texture corners of a cell, in corner order.
    void CellCorners(int64_t cell, float u[4], float v[4]) const;
    // One particle vertex (normal up, no specular, both texture pairs alike).
    static void PutVertex(CPVertex& out, const VECTOR3& position, GfxColor colour, float u, float v);
    // A quad's six indices from base: a camera-facing quad (0 2 1, 0 3 2)
    // or a streak or ground spot (0 1 2, 0 2 3).
    static void WriteQuadIndices(uint16_t* indices, uint16_t base, bool facing);

private:
    // Sends a chained request (taken from the particle) at its position
    // plus the request's own offset, or at the particle's position.
    static void SendChained(std::unique_ptr<ParticleSpawnInfo> chained, const VECTOR3& position, bool relative);

    std::vector<ParticleKey> m_keys;
    uint8_t m_active = 0;
    std::vector<Particle> m_particles;
    uint8_t m_atlas = 0;
    int32_t m_rows = 1;
    int32_t m_columns = 1;
    int32_t m_frames = 1;
    int64_t m_cells = 1;
    float m_cellWidth = 1.0f;
    float m_cellHeight = 1.0f;
    uint8_t m_flag = 0;
    uint8_t m_keyed = 0;

    // While Update runs, emissions into this template (a chained request
    // or a callback's spawn) wait here, and a Clear waits for the end, so
    // no particle a callback holds moves or goes away under it.
    bool m_updating = false;
    bool m_clearRequested = false;
    std::vector<Particle> m_pending;
};
