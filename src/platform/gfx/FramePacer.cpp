#include "platform/gfx/FramePacer.h"

GfxFramePacer::GfxFramePacer(double period, bool vsync) : m_period(period > 0 ? period : 0), m_timed(!vsync) {}

double GfxFramePacer::DelayBefore(double now) const
{
    if (m_period <= 0 || !m_timed || !m_havePresented)
        return 0;
    // From the last present, not from a running schedule: after a slow frame
    // the next one is not hurried to catch up.
    const double due = m_lastPresent + m_period;
    return now < due ? due - now : 0;
}

void GfxFramePacer::Presented(double now)
{
    if (m_period > 0 && !m_timed && m_havePresented) {
        if (now - m_lastPresent < kTooSoon * m_period) {
            if (++m_tooSoon >= kTooSoonInARow)
                m_timed = true;
        } else {
            m_tooSoon = 0;
        }
    }
    m_lastPresent = now;
    m_havePresented = true;
}
