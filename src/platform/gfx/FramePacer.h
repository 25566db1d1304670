#pragma once
// Keeps presents of a window no faster than its display refreshes. Vertical
// sync does that by itself where the driver honours it; where it is refused,
// or a swap comes back at once anyway (some compositors, a hidden window),
// the pacer waits out the rest of a refresh period before the next present.
// Times are seconds on a monotonic clock, handed in by the caller.
class GfxFramePacer
{
public:
    // period: one refresh of the display (0 turns pacing off). vsync: whether
    // the driver accepted to wait for the vertical blank.
    GfxFramePacer(double period, bool vsync);

    // How long to wait before presenting at `now`.
    double DelayBefore(double now) const;
    // A present has just returned at `now`.
    void Presented(double now);

    bool IsTimed() const { return m_timed; }
    double GetPeriod() const { return m_period; }

private:
    // Swaps closer together than this part of a period cannot have waited
    // for the blank; a few of them in a row mean vsync is not in effect.
    static constexpr double kTooSoon = 0.5;
    static constexpr int kTooSoonInARow = 3;

    double m_period;
    bool m_timed;        // pace with the clock instead of trusting vsync
    bool m_havePresented = false;
    double m_lastPresent = 0;
    int m_tooSoon = 0;
};
