#pragma once
// One computer driver. It is handed its participant every frame (position,
// heading and speed), and in each 1/60 s step it reads the road ahead on the
// level's centre path, steers for the line it wants across the road (the
// centre, or a side of the road while it passes a car), holds back behind a
// car close ahead and in bends, keeps its band ahead of the player and
// drives the participant through its controls.
//
// A step decides a throttle (the level's base, times the throttle factor of
// the step, times 3: a full push is 3) and a steering value. The car gets
// the throttle as a speed to hold, the one that share of the engine's power
// would give (see Drive), which its push and its brakes keep. A car that
// stands still while it should drive, or faces away from the road, backs out
// and turns round by itself.
//
// Ownership: the task owns its drivers. A driver holds its participant and
// the level's splines by plain pointer together with their serials, and
// uses them only while the serial still names them; the route hints point
// into the splines' rings.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/MMObject.h"
#include "vehicles/AIGunner.h"
#include "platform/gfx/math/Math3D.h"

class CPCar;
class CPLine;
class CPPlayer;
class CPSpline;
class IPParticipant;

// What the player's car can do (CPCar's top speed, side grip and full
// pull; 0 where it has none): no driver drives its car beyond it, so a
// faster car keeps to the player's car's pace.
struct DriverPace {
    float topSpeed = 0.0f;
    float sideGrip = 0.0f;
    float pull = 0.0f;
};

// What every driver of a step reads of the race (the task takes it from the
// running level once per frame).
struct DriverRace {
    // The player's car is driven too: the race is over, or the demonstration
    // race drives it among the opponents.
    bool playerDriven = false;
    // 1..12; the pace of the drivers.
    int32_t levelNumber = 1;
    // The centre-path piece nearest the player (the level keeps it).
    const CPLine* playerPiece = nullptr;
    // The participant the camera follows has its nitro running.
    bool targetNitro = false;
    // The player's car's pace.
    DriverPace pace;
};

class AI_Vehicle : public IPMMObject
{
public:
    // The route slots: the centre path (driven) and the two edges.
    enum RouteSlot { kCentre = 0, kRight = 1, kLeft = 2, kRouteSlots = 3 };

    // --- the step's rules ---
    static constexpr float kStep = 1.0f / 60.0f;
    static constexpr float kRouteRadius = 100.0f;
    static constexpr float kFacingAway = 1.5707964f;
    static constexpr float kBendSpeed = 10.0f;
    static constexpr int32_t kBendFirst = 7, kBendLast = 10;
    static constexpr float kBendAngle = 0.7f;
    static constexpr float kLineGain = 0.05f;
    static constexpr float kAvoidCone = 0.62831855f;
    static constexpr float kAvoidDistance = 3.0f;
    static constexpr float kAvoidFactor = 0.01f;
    static constexpr float kSteerLimit = 0.3f;
    static constexpr float kSharpTurn = 0.20000002f;
    static constexpr float kSharpTurnFactor = 0.1f;
    static constexpr float kSteerGain = 3.3333333f;
    static constexpr float kSteerDeadZone = 0.02f;
    static constexpr int32_t kPlayerSearch = 100;
    static constexpr float kFarAheadFactor = 0.2f;
    static constexpr float kCatchUpFactor = 1.3f;
    static constexpr float kBoostSteering = 0.1f;

    AI_Vehicle() = default;
    ~AI_Vehicle() override = default;
    AI_Vehicle(const AI_Vehicle&) = delete;
    AI_Vehicle& operator=(const AI_Vehicle&) = delete;

    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "AI_Vehicle"; }

    // Which driver this is (0..11, spare drivers above): the pace it keeps and
    // the name in its log lines.
    void SetIndex(int32_t index);
    int32_t GetIndex() const { return m_index; }

    // Slot 0, 1 or 2 takes the piece (other slots store nothing); then the
    // driver takes the running level's centre path and edges.
    void SetRoute(int32_t slot, CPLine* piece);
    // The splines it drives on (the level's; any may be null).
    void SetPaths(CPSpline* centre, CPSpline* right, CPSpline* left);
    // This frame's participant: position, heading (forward with z = 0,
    // normalised), |speed| and the band; the level's reversed flag.
    void Attach(IPParticipant* participant, const VECTOR3& forward, float speed, int32_t rangeMin,
                int32_t rangeMax);
    void Detach();
    // The participant while it lives, else null.
    IPParticipant* GetParticipant() const;

    // One driving step of dt seconds; drivers are the task's twelve (this
    // one among them: the cars it must not run into).
    void Step(float dt, const DriverRace& race, const std::vector<std::unique_ptr<AI_Vehicle>>& drivers);
    // Every frame of dt seconds: the gunner aims and fires the car's weapon
    // (see AI_Gunner); without a running level it lets go of the switch.
    void Shoot(float dt);
    const AI_Gunner& GetGunner() const { return m_gunner; }

    // --- what the step decided last (tests, the debug overlay) ---
    float GetSteering() const { return m_steering; }
    float GetThrottleFactor() const { return m_throttleFactor; }
    // The throttle decided (full push at 3).
    float GetThrottle() const { return m_throttle; }
    // The speed the car is held to and the pedal that went to it (-1..1).
    float GetTargetSpeed() const { return m_targetSpeed; }
    float GetPedal() const { return m_pedal; }
    bool IsHeldBack() const { return m_heldBack; }
    bool IsBoosting() const { return m_boost; }
    bool IsBraking() const { return m_brakeLights; }
    // Sideways offset of the line it drives, left of the centre positive.
    float GetLane() const { return m_lane; }
    bool IsTurningRound() const { return m_recoverTime > 0.0f; }
    float GetStepTime() const { return m_stepTime; }
    bool IsReversed() const { return m_reversed != 0; }
    CPLine* GetRouteHint(int32_t slot) const { return slot >= 0 && slot < kRouteSlots ? m_routes[slot] : nullptr; }
    const VECTOR3& GetPosition() const { return m_position; }
    const VECTOR3& GetHeading() const { return m_heading; }
    float GetSpeed() const { return m_speed; }
    int32_t GetRangeMin() const { return m_rangeMin; }
    int32_t GetRangeMax() const { return m_rangeMax; }

private:
    CPSpline* Path(int32_t slot) const;
    // The direction of travel along a piece (x, y), and the signed angle of
    // the heading from a direction (positive: the heading is to its left).
    VECTOR3 TravelDirection(const CPLine& piece) const;
    float HeadingError(const VECTOR3& direction) const;
    // Steps the pieces of the ring in the driving direction (backward for a
    // negative count).
    CPLine* Ahead(CPLine* piece, int32_t steps) const;
    // The fastest the car may go for the bends ahead (m/s), by its grip (no
    // more than the pace's) and its brakes.
    float SpeedForTheRoadAhead(const CPCar* car, const DriverPace& pace) const;
    // How far the road reaches to either side of the car, from the edges.
    void MeasureRoad(float& leftRoom, float& rightRoom);
    // The line across the road it wants: a side to pass a car ahead. bend:
    // +1 when the road ahead turns left, -1 right, 0 straight on.
    void ChooseLane(float dt, float offset, float leftRoom, float rightRoom, float bend,
                    const std::vector<std::unique_ptr<AI_Vehicle>>& drivers);
    // Backs out and turns round while stuck or facing away; true while it
    // does (the step then ends).
    bool Recover(float dt, float error, CPPlayer& driven);
    // Hands the speed the throttle asks for to the car (or the throttle
    // itself to a participant without a car), on the slower of the car's top
    // speed and the pace's, with no more pull than the pace's.
    void Drive(CPPlayer& driven, float throttle, float speedCap, const DriverPace& pace);

    int32_t m_index = 0;
    float m_steering = 0.0f;
    float m_throttleFactor = 1.0f;
    float m_speed = 0.0f;
    VECTOR3 m_position;
    VECTOR3 m_heading;
    IPParticipant* m_participant = nullptr;
    int32_t m_participantSerial = 0;
    // It has a participant that lived at its feed or its last step (what the
    // other drivers look at).
    bool m_fed = false;
    std::array<CPLine*, kRouteSlots> m_routes{};
    std::array<CPSpline*, kRouteSlots> m_paths{};
    std::array<int32_t, kRouteSlots> m_pathSerials{};
    float m_stepTime = 0.0f;
    uint8_t m_reversed = 0;
    int32_t m_rangeMin = 0;
    int32_t m_rangeMax = 0;

    // What the last step decided.
    float m_throttle = 0.0f;
    float m_targetSpeed = 0.0f;
    float m_pedal = 0.0f;
    bool m_heldBack = false;
    bool m_boost = false;
    bool m_brakeLights = false;
    // A car close straight ahead held it back in the last step.
    bool m_carAhead = false;

    // The line across the road and the pass under way.
    float m_lane = 0.0f;
    float m_learntTurn = 0.0f;
    float m_passTime = 0.0f;
    float m_passSide = 0.0f;
    // Standing still while it should drive, and the turning round.
    float m_stillTime = 0.0f;
    float m_recoverTime = 0.0f;
    float m_recoverSteer = 0.0f;
    // A missing route is reported once.
    bool m_reportedNoRoute = false;
    AI_Gunner m_gunner;
};
