#include "render/TextureAnimation.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "core/GlobalTimer.h"
#include "core/Random.h"
#include "core/StringUtils.h"

namespace
{
// Atlases beyond this many frames are refused rather than allocated.
constexpr int64_t kMaxAtlasFrames = int64_t(1) << 20;

int32_t ToInt(const std::string& text)
{
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return int32_t(v);
}

float ToReal(const std::string& text) { return float(std::strtod(text.c_str(), nullptr)); }

uint8_t ToByte(const std::string& text) { return uint8_t(ToInt(text)); }

// An alpha level as a byte in the top of a white colour.
GfxColor WhiteWithAlpha(double alpha)
{
    if (!(alpha > 0))
        return 0x00FFFFFFu;
    const uint32_t a = alpha >= 255 ? 255u : uint32_t(alpha);
    return (a << 24) | 0x00FFFFFFu;
}

void Copy(CPVertex* destination, const CPVertex* source, int count)
{
    if (destination == source)
        return;
    for (int i = 0; i < count; ++i)
        destination[i] = source[i];
}
}

// --- atlas ----------------------------------------------------------------------------

CPAtlasAnimation::CPAtlasAnimation(int32_t columns, int32_t rows, float rate)
    : m_columns(columns < 1 ? 1 : columns), m_rows(rows < 1 ? 1 : rows), m_rate(rate),
      m_uScale(1.0f / float(m_columns)), m_vScale(1.0f / float(m_rows)), m_frameCount(m_columns * m_rows)
{
    m_uOffsets.resize(size_t(m_frameCount));
    m_vOffsets.resize(size_t(m_frameCount));
    for (int32_t r = 0; r < m_rows; ++r)
        for (int32_t c = 0; c < m_columns; ++c) {
            const size_t i = size_t(r) * size_t(m_columns) + size_t(c);
            m_uOffsets[i] = float(c) / float(m_columns);
            m_vOffsets[i] = float(r) / float(m_rows);
        }
}

void CPAtlasAnimation::Update(float dt)
{
    m_time += dt;
    // The frame index wraps in whole frames; a clock that ran backwards or
    // out of range still lands inside the atlas.
    double frames = std::floor(double(m_time) * double(m_rate));
    if (!std::isfinite(frames)) {
        m_currentFrame = 0;
        return;
    }
    frames = std::fmod(frames, double(m_frameCount));
    if (frames < 0)
        frames += m_frameCount;
    m_currentFrame = int32_t(frames);
    if (m_currentFrame < 0 || m_currentFrame >= m_frameCount)
        m_currentFrame = 0;
}

void CPAtlasAnimation::ModifyVertices(CPVertex* destination, const CPVertex* source, int count)
{
    Update(g_DeltaTime);
    Copy(destination, source, count);
    const float du = m_uOffsets[size_t(m_currentFrame)];
    const float dv = m_vOffsets[size_t(m_currentFrame)];
    for (int i = 0; i < count; ++i) {
        destination[i].u0 = m_uScale * destination[i].u0 + du;
        destination[i].v0 = m_vScale * destination[i].v0 + dv;
    }
}

// --- flicker --------------------------------------------------------------------------

CPFlickerAnimation::CPFlickerAnimation(float speed, uint8_t low, uint8_t high)
    : m_speed(speed), m_amplitude((float(high) - float(low)) * 0.5f), m_phase(float(Rand()))
{
    m_centre = uint8_t(int32_t(low) + int32_t(m_amplitude));
}

void CPFlickerAnimation::Update(float dt)
{
    m_phase += dt;
    const double value = std::sin(double(m_phase) * double(m_speed)) * double(m_amplitude) + double(m_centre);
    m_value = std::isfinite(value) ? int32_t(value) : int32_t(m_centre);
}

void CPFlickerAnimation::ModifyVertices(CPVertex* destination, const CPVertex* source, int count)
{
    Update(g_DeltaTime);
    Copy(destination, source, count);
    for (int i = 0; i < count; ++i) {
        const double alpha = double(destination[i].diffuse >> 24);
        destination[i].diffuse = WhiteWithAlpha(std::trunc(alpha * double(m_value) * (1.0 / 255.0)));
    }
}

// --- moving texture -------------------------------------------------------------------

CPMovingTexture::CPMovingTexture(float uSpeed, float vSpeed) : m_uSpeed(uSpeed), m_vSpeed(vSpeed)
{
    const float start = float(Rand());
    m_uOffset = start * uSpeed;
    m_vOffset = start * vSpeed;
}

float CPMovingTexture::Wrap(float offset)
{
    // Whole steps at once: stepping one at a time never ends once the
    // float spacing exceeds 1.
    const double x = offset;
    if (!std::isfinite(x))
        return 0.0f;
    double wrapped = x;
    if (x > 1)
        wrapped = x - std::ceil(x - 1);
    else if (x < 0)
        wrapped = x - std::floor(x);
    if (wrapped < 0)
        wrapped = 0;
    if (wrapped > 1)
        wrapped = 1;
    return float(wrapped);
}

void CPMovingTexture::Update(float dt)
{
    m_uOffset = Wrap(m_uOffset + dt * m_uSpeed);
    m_vOffset = Wrap(m_vOffset + dt * m_vSpeed);
}

void CPMovingTexture::ModifyVertices(CPVertex* destination, const CPVertex* source, int count)
{
    Update(g_DeltaTime);
    Copy(destination, source, count);
    for (int i = 0; i < count; ++i) {
        destination[i].u0 += m_uOffset;
        destination[i].v0 += m_vOffset;
    }
}

// --- fade -----------------------------------------------------------------------------

CPFadeAnimation::CPFadeAnimation(float rate) : m_rate(rate) {}

void CPFadeAnimation::Update(float dt)
{
    m_level = m_level - dt * m_rate;
    if (!(m_level >= 0))
        m_level = 0;
}

void CPFadeAnimation::ModifyVertices(CPVertex* destination, const CPVertex* source, int count)
{
    Update(g_DeltaTime);
    Copy(destination, source, count);
    const GfxColor colour = WhiteWithAlpha(std::trunc(double(m_level)));
    for (int i = 0; i < count; ++i)
        destination[i].diffuse = colour;
}

// --- environment mapping --------------------------------------------------------------

CPEnvironmentMapping::CPEnvironmentMapping(float scale) : m_scale(scale) {}

void CPEnvironmentMapping::ModifyVertices(CPVertex* destination, const CPVertex* source, int count)
{
    Copy(destination, source, count);
    for (int i = 0; i < count; ++i) {
        CPVertex& v = destination[i];
        v.u1 = v.x / m_scale + v.nx * 0.5f;
        v.v1 = v.y / m_scale + v.ny * 0.5f;
    }
}

// --- factory --------------------------------------------------------------------------

int32_t GetTextureAnimationParameterCount(const std::string& type)
{
    static const struct {
        const char* word;
        int32_t count;
    } kCounts[] = {{"anim", 3}, {"flick", 3}, {"movingtex", 2}, {"fade", 1}, {"environment", 1}};
    for (const auto& entry : kCounts)
        if (type == entry.word)
            return entry.count;
    return -1;
}

CPTextureAnimation* CreateTextureAnimation(const std::string& type, const std::vector<std::string>& parameters)
{
    std::string word = type;
    ToLowerCase(word);
    for (const std::string& p : parameters)
        if (!IsRealNumber(p))
            return nullptr;
    const size_t n = parameters.size();
    if (int64_t(n) != GetTextureAnimationParameterCount(word))
        return nullptr;

    if (word == "anim" && n == 3) {
        const int32_t columns = ToInt(parameters[0]);
        const int32_t rows = ToInt(parameters[1]);
        // An atlas needs a cell; a huge one is taken as broken data.
        if (columns < 1 || rows < 1 || int64_t(columns) * int64_t(rows) > kMaxAtlasFrames)
            return nullptr;
        return new CPAtlasAnimation(columns, rows, ToReal(parameters[2]));
    }
    if (word == "flick" && n == 3)
        return new CPFlickerAnimation(ToReal(parameters[0]), ToByte(parameters[1]), ToByte(parameters[2]));
    if (word == "movingtex" && n == 2)
        return new CPMovingTexture(ToReal(parameters[0]), ToReal(parameters[1]));
    if (word == "fade" && n == 1)
        return new CPFadeAnimation(ToReal(parameters[0]));
    if (word == "environment" && n == 1)
        return new CPEnvironmentMapping(ToReal(parameters[0]));
    return nullptr;
}
