#pragma once
// A computer driver's gunner: once the race has started and until it ends,
// every frame it looks for the nearest other live participant ahead of its
// car (within kRange and kCone either side of the car's heading, in clear
// sight: a shot's path between the two meets neither road nor scenery),
// aims the car's mounted weapon at it and fires in bursts: the fire switch
// is on for kBurstTime, then off for a pause drawn between kPauseShortest
// and kPauseLongest (longer in the early levels), so a machine gun does not
// empty its load at once. A fresh target gets kReactionTime before the
// first burst. The switch is let go as soon as the target is lost. No
// gunner fires in the first kHoldAfterStart seconds of the race: the cars
// leave the grid, where each stands behind another, before any shot.
//
// An opponent's car mounts the weapon of its slot once, the first time the
// gunner meets it; the player's car fires only what its own scripts mounted.
// A car without a weapon that can pay for a shot, and a car that is
// wrecked, hidden or in the gloom, holds no target.
//
// Ownership: the gunner holds its target and the car it mounted by serial.
#include <cstdint>

class CPLevel;
class CPPlayer;

class AI_Gunner
{
public:
    static constexpr float kRange = 45.0f;
    // 25 degrees to either side of the heading.
    static constexpr float kCone = 0.43633232f;
    static constexpr float kBurstTime = 0.3f;
    static constexpr float kPauseShortest = 1.5f;
    static constexpr float kPauseLongest = 3.0f;
    // The pause is this many times longer in level 1, falling to once in
    // the last level.
    static constexpr float kFirstLevelPause = 2.0f;
    static constexpr int32_t kLastLevel = 12;
    static constexpr float kReactionTime = 0.5f;
    static constexpr float kHoldAfterStart = 5.0f;
    // The line of sight runs this high above both cars' origins.
    static constexpr float kSightHeight = 1.0f;

    // One frame of dt seconds for the shooter on the running level.
    void Update(float dt, CPPlayer& shooter, CPLevel& level);
    // Lets go of the fire switch and of the target.
    void Release(CPPlayer* shooter);

    // The target held, while it lives; null otherwise.
    CPPlayer* GetTarget() const;
    bool IsInBurst() const { return m_burstLeft > 0.0f; }

    // The nearest participant the shooter may fire at now, or null.
    static CPPlayer* ChooseTarget(CPPlayer& shooter, CPLevel& level);
    // Whether the car's weapon is mounted and its load pays for a shot.
    static bool CanFire(const CPPlayer& shooter);

private:
    float Pause(const CPLevel& level) const;

    int32_t m_targetSerial = 0;
    int32_t m_mountedSerial = 0;
    float m_burstLeft = 0.0f;
    float m_pauseLeft = 0.0f;
    // Seconds the race has run (0 while it does not).
    float m_raceTime = 0.0f;
};
