#pragma once
// Texture animations: vertex modifiers of a drawable. While a node writes its
// vertices, each of its animations copies them and rewrites texture
// coordinates or colours, driven by the frame time:
//   "anim"        an atlas of columns x rows frames played as a flip book
//   "flick"       alpha flickering between two levels
//   "movingtex"   a texture scrolling along u and v
//   "fade"        a fade from opaque to transparent
//   "environment" environment-map coordinates in the second texture pair
// CreateTextureAnimation makes one from a type word and its parameters.
#include <cstdint>
#include <string>
#include <vector>

#include "render/Vertex.h"

class CPTextureAnimation
{
public:
    virtual void Update(float dt) = 0;
    virtual ~CPTextureAnimation() = default;
    // Copies count vertices from source to destination (which may be the
    // same array), then rewrites the destination. Animations with a clock
    // first advance it by the global frame time.
    virtual void ModifyVertices(CPVertex* destination, const CPVertex* source, int count) = 0;
    virtual CPTextureAnimation* Clone() const = 0;
    // Restarts what restarts with a vertex animation (only the fade).
    virtual void Reset() {}
};

class CPAtlasAnimation : public CPTextureAnimation
{
public:
    // columns and rows at least 1.
    CPAtlasAnimation(int32_t columns, int32_t rows, float rate);
    void Update(float dt) override;
    void ModifyVertices(CPVertex* destination, const CPVertex* source, int count) override;
    CPTextureAnimation* Clone() const override { return new CPAtlasAnimation(*this); }

    int32_t GetCurrentFrame() const { return m_currentFrame; }
    int32_t GetFrameCount() const { return m_frameCount; }
    float GetUOffset(int32_t frame) const { return m_uOffsets[size_t(frame)]; }
    float GetVOffset(int32_t frame) const { return m_vOffsets[size_t(frame)]; }

private:
    int32_t m_columns;
    int32_t m_rows;
    float m_rate;
    float m_time = 0.0f;
    std::vector<float> m_uOffsets;
    std::vector<float> m_vOffsets;
    float m_uScale;
    float m_vScale;
    int32_t m_currentFrame = 0;
    int32_t m_frameCount;
};

class CPFlickerAnimation : public CPTextureAnimation
{
public:
    // low and high are alpha levels 0..255; the phase starts at rand().
    CPFlickerAnimation(float speed, uint8_t low, uint8_t high);
    void Update(float dt) override;
    void ModifyVertices(CPVertex* destination, const CPVertex* source, int count) override;
    CPTextureAnimation* Clone() const override { return new CPFlickerAnimation(*this); }

    int32_t GetValue() const { return m_value; }
    float GetPhase() const { return m_phase; }

private:
    float m_speed;
    uint8_t m_centre;
    int32_t m_value = 0;
    float m_amplitude;
    float m_phase;
};

class CPMovingTexture : public CPTextureAnimation
{
public:
    // Both offsets start at one rand() value times their speed.
    CPMovingTexture(float uSpeed, float vSpeed);
    void Update(float dt) override;
    void ModifyVertices(CPVertex* destination, const CPVertex* source, int count) override;
    CPTextureAnimation* Clone() const override { return new CPMovingTexture(*this); }

    float GetUOffset() const { return m_uOffset; }
    float GetVOffset() const { return m_vOffset; }
    // An offset brought into [0, 1] by whole steps (0 when not finite).
    static float Wrap(float offset);

private:
    float m_uSpeed;
    float m_vSpeed;
    float m_uOffset;
    float m_vOffset;
};

class CPFadeAnimation : public CPTextureAnimation
{
public:
    explicit CPFadeAnimation(float rate);
    void Update(float dt) override;
    void ModifyVertices(CPVertex* destination, const CPVertex* source, int count) override;
    CPTextureAnimation* Clone() const override { return new CPFadeAnimation(*this); }
    void Reset() override { m_level = 255.0f; }

    float GetLevel() const { return m_level; }

private:
    float m_rate;
    float m_level = 255.0f;
};

class CPEnvironmentMapping : public CPTextureAnimation
{
public:
    explicit CPEnvironmentMapping(float scale);
    void Update(float) override {}
    void ModifyVertices(CPVertex* destination, const CPVertex* source, int count) override;
    CPTextureAnimation* Clone() const override { return new CPEnvironmentMapping(*this); }

private:
    float m_scale;
};

// How many parameters the type word (lower case) takes, or -1 for a word
// that names no texture animation.
int32_t GetTextureAnimationParameterCount(const std::string& type);

// The animation of a type word (any letter case) with exactly its number of
// parameters, each made of '-', '.' and digits only; null otherwise, and for
// an atlas without at least one column and one row. The caller owns it.
CPTextureAnimation* CreateTextureAnimation(const std::string& type, const std::vector<std::string>& parameters);
