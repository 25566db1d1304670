// The sky's frame: the day cycle, the dome's colours, the light, the fog,
// the bodies and the weather changes.
#include <algorithm>
#include <cmath>

#include "platform/system/NumberCast.h"
#include "render/Render.h"
#include "sky/DynamicSky.h"
#include "sky/SkyDevice.h"
#include "sky/SkyLighting.h"

namespace
{
// The day cycle does not move: every advance by the day step leaves its
// value as it is, so the look of a sky is that of its block in force.
constexpr float kDayStep = 0.0f;
constexpr float kFullTurn = 6.2831855f;
constexpr float kByteToFraction = 0.003921569f;
constexpr float kGlow = 56.0f;

float Clamp255(float v) { return v > 0.0f ? (v < 255.0f ? v : 255.0f) : 0.0f; } // NaN gives 0

VECTOR3 Clamp255(const VECTOR3& v) { return VECTOR3(Clamp255(v.x), Clamp255(v.y), Clamp255(v.z)); }

VECTOR3 Lerp(const VECTOR3& a, const VECTOR3& b, float f) { return a + (b - a) * f; }

// (v - a) per unit of the duration; 0 where that is not a finite number
// (a duration of 0 included), so a frame never turns a colour into NaN.
float Rate(float from, float to, float duration)
{
    const float rate = (to - from) / duration;
    return std::isfinite(rate) ? rate : 0.0f;
}

VECTOR3 Rate(const VECTOR3& from, const VECTOR3& to, float duration)
{
    return VECTOR3(Rate(from.x, to.x, duration), Rate(from.y, to.y, duration), Rate(from.z, to.z, duration));
}

// The overcast variant of a colour: (g, g, v) with v the channel's value and
// g = v - 20 above 20, else 0.
VECTOR3 Overcast(const VECTOR3& colour, int channel)
{
    const float v = colour[std::clamp(channel, 0, 2)];
    const float g = v > 20.0f ? v - 20.0f : 0.0f;
    return VECTOR3(g, g, v);
}
}

float CPDynamicSky::OvercastFactor() const
{
    const float f = m_weatherFadeTimer / m_weatherRecord.fadeDuration;
    return std::isfinite(f) ? f : 0.0f;
}

void CPDynamicSky::Render(float deltaTime)
{
    const bool cycle = !m_blocks.empty();
    const bool weather = m_weatherTable.Count() > 0;

    // 1. Clocks and the weather fade.
    const float t = deltaTime * m_skySpeed;
    if (weather) {
        if (m_weatherFadingIn)
            m_weatherFadeTimer = std::min(m_weatherFadeTimer + kDayStep, m_weatherRecord.fadeDuration);
        else
            m_weatherFadeTimer = std::max(m_weatherFadeTimer - kDayStep, 0.0f);
    }
    const float f = weather ? OvercastFactor() : 0.0f;
    const bool overcast = weather && m_weatherRecord.overcast != 0;

    if (cycle) {
        const int channel = m_current.overcastChannel;
        // 2. Colour points.
        for (size_t i = 0; i < m_current.points.size(); ++i) {
            m_current.points[i] += m_rate.points[i] * kDayStep;
            if (overcast)
                m_overcast.points[i] = Overcast(m_current.points[i], channel);
        }
        // 3. The five colours.
        VECTOR3 SkyState::*colours[] = {&SkyState::sun, &SkyState::ambient, &SkyState::extra1, &SkyState::extra2,
                                        &SkyState::fog};
        for (VECTOR3 SkyState::*c : colours) {
            m_current.*c = Clamp255(m_current.*c + m_rate.*c * kDayStep);
            if (overcast)
                m_overcast.*c = Overcast(m_current.*c, channel);
        }
        // 4. The scalars.
        m_current.domeAlpha = Clamp255(m_current.domeAlpha + m_rate.domeAlpha * kDayStep);
        for (float SkyState::*s : {&SkyState::domeAngle, &SkyState::fogStart, &SkyState::fogEnd,
                                   &SkyState::extraValue})
            m_current.*s += m_rate.*s * kDayStep;
        // 5. Fog.
        SetSkyFog(overcast ? Lerp(m_current.fog, m_overcast.fog, f) : m_current.fog, m_current.fogStart,
                  m_current.fogEnd);
        // 6. The bodies' orbits and scales.
        for (size_t i = 0; i < m_bodies.size(); ++i) {
            m_current.orbitAngles[i] += m_rate.orbitAngles[i] * kDayStep;
            m_current.scales[i] += m_rate.scales[i] * kDayStep;
        }
        // 7.-9. The dome's colours.
        std::vector<VECTOR3>& points = m_domePoints;
        points = m_current.points;
        if (overcast)
            for (size_t i = 0; i < points.size(); ++i)
                points[i] = Lerp(m_current.points[i], m_overcast.points[i], f);
        ColourDome(points, m_current.domeAlpha);
    }

    // 10. The block and weather clocks.
    m_blockClock += kDayStep;
    m_weatherClock += t;

    // 11. Ambient light.
    if (cycle)
        SetSkyAmbient(overcast ? Lerp(m_current.ambient, m_overcast.ambient, f) : m_current.ambient);

    // 12. The dome is drawn by Draw, behind the scene.

    // 13.-14. The bodies; the first is the sun.
    if (cycle) {
        const float firstAlpha = 255.0f - 200.0f * f;
        const float otherAlpha = 255.0f - 255.0f * f;
        for (size_t i = 0; i < m_bodies.size(); ++i) {
            SkyBody& body = *m_bodies[i];
            body.SetScale(m_current.scales[i]);
            body.SetOrbitAngle(m_current.orbitAngles[i]);
            if (i == 0) {
                if (overcast)
                    body.SetAlpha(ClampToInt32(firstAlpha));
                // The position of the body's last draw: zero before its first,
                // when there is no direction to light from (nor is there from
                // a place that is not a number).
                s_sunPosition = body.GetPosition() * 100.0f;
                const VECTOR3 direction = -body.GetPosition();
                const float distance = Vec3Length(&direction);
                const VECTOR3 colour =
                    (overcast ? Lerp(m_current.sun, m_overcast.sun, f) : m_current.sun) * kByteToFraction;
                if (distance > 0.0f && std::isfinite(distance))
                    SetSunLight(direction, VECTOR4(colour.x, colour.y, colour.z, 1.0f));
                else if (CPRender* render = GetRender())
                    render->ApplyLights();
            } else if (overcast) {
                body.SetAlpha(ClampToInt32(otherAlpha));
            }
        }
    }
}

void CPDynamicSky::DrawBehindScene()
{
    const bool cycle = !m_blocks.empty();
    const bool weather = m_weatherTable.Count() > 0;

    // 12. The dome.
    SetAlternateFlag(false);
    SetGeometry(m_source, m_indices, false);
    VertexObject::Draw(0.0f);
    // 14. The bodies, where the frame placed them.
    if (cycle)
        for (const auto& body : m_bodies)
            body->Draw(0.0f);

    // The depth is left as the scene's opaque passes wrote it: the later
    // passes test against it.

    // 16. Block change.
    if (cycle && m_blockClock > m_blocks[size_t(m_blockIndex)].duration) {
        m_blockClock = 0.0f;
        ++m_blockIndex;
        if (m_blockIndex > int(m_blocks.size()) - 1)
            m_blockIndex = 0;
        StartSegment();
    }

    // 17. Weather change.
    if (weather) {
        if (m_weatherClock > m_weatherPeriod) {
            m_weatherIndex = m_weatherTable.DrawNext(m_weatherIndex, m_random);
            m_weatherRecord = m_weatherTable.Records()[size_t(m_weatherIndex)];
            StartWeather();
            m_weatherClock = 0.0f;
            m_weatherPeriod = DrawWeatherPeriod(m_weatherRecord, m_random);
        } else if (m_weatherPeriod - m_weatherClock <= m_weatherRecord.fadeDuration) {
            m_weatherFadingIn = false;
        }
    }
}

void CPDynamicSky::ColourDome(const std::vector<VECTOR3>& points, float alpha)
{
    if (m_ringCount == 0 || points.empty() || m_colourPointCount <= 0)
        return;
    VECTOR3 sun;
    Vec3Normalize(&sun, &s_sunPosition);
    const size_t columns = size_t(m_segments) + 1;
    const uint32_t alphaByte = SkyColourByte(alpha) << 24;
    auto colourRing = [&](int ring, const VECTOR3& colour) {
        for (size_t i = 0; i < columns; ++i) {
            CPVertex& v = m_source[size_t(ring) * columns + i];
            const VECTOR3 normal(v.nx, v.ny, v.nz);
            const float glow = -kGlow * std::min(Vec3Dot(&normal, &sun), 0.0f);
            v.diffuse = alphaByte | SkyColourByte(std::min(colour.x + glow, 255.0f)) << 16 |
                        SkyColourByte(std::min(colour.y + glow, 255.0f)) << 8 |
                        SkyColourByte(std::min(colour.z + glow, 255.0f));
        }
    };
    if (m_colourPointCount < 2) {
        // One point: one flat colour.
        for (int ring = 0; ring < m_ringCount; ++ring)
            colourRing(ring, Clamp255(points[0]));
        return;
    }
    const int spans = int(points.size()) - 1;
    for (int span = 0; span < spans && span < m_colourPointCount - 1; ++span) {
        const int first = span * m_rowsPerSpan;
        if (first >= m_ringCount)
            break;
        const bool last = span == m_colourPointCount - 2;
        const int rows = m_rowsPerSpan + (last ? 1 : 0);
        const VECTOR3 step = (points[size_t(span) + 1] - points[size_t(span)]) * (1.0f / float(m_rowsPerSpan));
        VECTOR3 running = points[size_t(span)];
        for (int row = first; row < first + rows && row < m_ringCount; ++row) {
            running = Clamp255(running + step);
            colourRing(row, running);
        }
    }
}

void CPDynamicSky::StartSegment()
{
    if (m_blocks.empty())
        return;
    const size_t s = size_t(m_blockIndex);
    const size_t count = m_blocks.size();
    const size_t next = s + 1 > count - 1 ? 0 : s + 1;
    const SkyState& from = m_blocks[s];
    const SkyState& to = m_blocks[next];
    const float d = from.duration;

    m_current = from;
    m_overcast = from;
    m_rate = from;
    for (size_t i = 0; i < from.points.size(); ++i)
        m_rate.points[i] = Rate(from.points[i], to.points[i], d);
    m_rate.domeAlpha = Rate(from.domeAlpha, to.domeAlpha, d);
    m_rate.domeAngle = Rate(from.domeAngle, to.domeAngle, d);
    m_rate.fogStart = Rate(from.fogStart, to.fogStart, d);
    m_rate.fogEnd = Rate(from.fogEnd, to.fogEnd, d);
    m_rate.extraValue = Rate(from.extraValue, to.extraValue, d);
    for (VECTOR3 SkyState::*c :
         {&SkyState::sun, &SkyState::ambient, &SkyState::extra1, &SkyState::extra2, &SkyState::fog})
        m_rate.*c = Rate(from.*c, to.*c, d);
    // On the last block the bodies go on turning the same way into the first.
    const bool wraps = count == s + 1;
    for (size_t i = 0; i < m_bodies.size(); ++i) {
        m_rate.scales[i] = Rate(from.scales[i], to.scales[i], d);
        m_rate.orbitAngles[i] =
            Rate(wraps ? from.orbitAngles[i] - kFullTurn : from.orbitAngles[i], to.orbitAngles[i], d);
    }
    for (size_t i = 0; i < m_bodies.size(); ++i) {
        m_bodies[i]->SelectEffect(m_current.effectIndexes[i]);
        if (m_current.textureSteps[i] == 1)
            m_bodies[i]->NextTexture();
    }
}

void CPDynamicSky::StartWeather()
{
    m_weatherFadeTimer = 0.0f;
    m_weatherFadingIn = true;

    CloudLayer* outgoing = nullptr;
    if (m_activeLayers.size() > 1) {
        outgoing = m_activeLayers[1];
        m_activeLayers.clear();
    } else if (!m_activeLayers.empty()) {
        outgoing = m_activeLayers[0];
    }
    CloudLayer* incoming = FindLayer(m_weatherRecord.layerFile);
    if (incoming == outgoing)
        return;

    m_activeLayers.clear();
    if (outgoing) {
        outgoing->StartFadingOut();
        m_activeLayers.push_back(outgoing);
    }
    if (incoming) {
        incoming->flag = false;
        incoming->PlaceSets();
        incoming->SetFade(true, true);
        m_activeLayers.push_back(incoming);
    }
}
