#include "vehicles/AIVehicle.h"

#include <algorithm>
#include <cmath>

#include "core/MessageLog.h"
#include "race/Level.h"
#include "race/Participant.h"
#include "race/Spline.h"
#include "vehicles/Car.h"
#include "vehicles/Player.h"

namespace
{
constexpr float kPi = 3.1415927f;

// --- the car's side of the throttle ---
// A full push is a throttle of 3 (the car's push grows with |throttle x
// accel| up to 3). Without drag worth the name the car would reach its top
// speed at any push, so the driver takes the throttle for a share of the
// engine's power and holds the speed that power would give against an air
// drag: the top speed times the cube root of the share.
constexpr float kFullPush = 3.0f;
// The pedal is full this far below the speed to hold (m/s), and brakes at
// most this hard above it.
constexpr float kPedalGain = 0.5f;
constexpr float kHardestBrake = 0.6f;
// Used when a car has no top speed of its own.
constexpr float kDefaultTopSpeed = 40.0f;
// The speed for the road ahead: a bend of curvature k (its pieces' turn per
// metre) is taken at no more than sqrt(grip / k), grip being this share of
// the car's side grip (no more than the player's car's), and the driver
// starts braking for it in time, at this share of the car's full braking; it
// looks this many pieces ahead. A car that tells neither (no mass) is taken
// to have the rates after them (m/s^2 of simulated time).
constexpr float kCornerGripShare = 0.7f;
constexpr float kCornerBrakingShare = 0.375f;
constexpr float kDefaultCornerGrip = 7.0f;
constexpr float kDefaultCornerBraking = 6.0f;
constexpr int32_t kSpeedLookAhead = 16;
// The drivers' pace swells and ebbs, each on a phase of its own, so that
// they close on one another and pass: driver i drives at 1 - spread x (1 +
// sin(2 pi t / period + i x 2.4)) / 2 of the speed its throttle and the
// bends ask for, t being the seconds it has driven.
constexpr float kPaceSpread = 0.12f;
constexpr float kPacePeriod = 30.0f;
constexpr float kPacePhase = 2.4f;

// --- passing ---
// A car ahead within this distance and this far to either side of the line
// is passed when the driver is faster or is held back by it.
constexpr float kPassLook = 24.0f;
constexpr float kPassWidth = 3.2f;
constexpr float kPassCloser = 0.3f;
// A pass keeps its side this long after it last saw the car, this far from
// the centre.
constexpr float kPassHold = 1.5f;
constexpr float kPassOffset = 3.5f;
// A car this near the middle is passed on the inside of the bend ahead (the
// bend being a turn of at least kPassBend over kPassBendPieces pieces).
constexpr float kMiddle = 1.5f;
constexpr float kPassBend = 0.1f;
constexpr int32_t kPassBendPieces = 5;
// The line moves across the road this fast (m per s of play) and keeps off
// each edge by this much.
constexpr float kLaneRate = 3.0f;
constexpr float kEdgeMargin = 2.0f;
// The heading error's steering is squared, so it hardly answers a small
// distance from the line, and at speed the car turns its wheels less: the
// driver adds a steering of its own for the distance (per m), and learns the
// steady lock a long bend needs from how long it stays off its line (per m
// and second of play), within a bound.
constexpr float kLineSteer = 0.02f;
constexpr float kLineLearning = 0.005f;
constexpr float kMostLearnt = 0.1f;
// Without edges, the road is taken to reach this far to either side.
constexpr float kDefaultRoom = 5.0f;
constexpr float kEdgeRadius = 40.0f;
// A car beside it, nearer than this sideways, pushes the line away.
constexpr float kBesideWidth = 3.0f;
constexpr float kBesideLength = 5.0f;

// --- backing out ---
// Standing still means slower than this while the speed to hold is at least
// three times it, for this long.
constexpr float kStillSpeed = 1.0f;
constexpr float kStillTime = 1.0f;
// The car backs out at most this long, at this pedal, on full lock; it
// stops backing once it faces along the road again (after the shortest
// back-out) and waits this long before it may back out again for standing.
constexpr float kBackOutTime = 2.0f;
constexpr float kShortestBackOut = 1.0f;
constexpr float kBackOutPedal = -0.8f;
constexpr float kFacingAgain = 1.0f;
constexpr float kBackOutGrace = 1.5f;

float Dot2(const VECTOR3& a, const VECTOR3& b) { return a.x * b.x + a.y * b.y; }

float Sign(float v) { return v > 0.0f ? 1.0f : v < 0.0f ? -1.0f : 0.0f; }

// The piece of the ring nearest the position on the ground, by a look at
// every piece: for a driver that has no hint yet.
CPLine* NearestPiece(CPSpline& spline, const VECTOR3& position)
{
    CPLine* nearest = nullptr;
    float best = 0.0f;
    for (int32_t i = 0; i < spline.GetPieceCount(); ++i) {
        CPLine* piece = spline.GetPiece(i);
        const float dx = piece->centre.x - position.x, dy = piece->centre.y - position.y;
        if (!nearest || dx * dx + dy * dy < best) {
            nearest = piece;
            best = dx * dx + dy * dy;
        }
    }
    return nearest;
}

float PaceOf(int32_t index, float seconds)
{
    const float wave = std::sin(6.2831853f * seconds / kPacePeriod + kPacePhase * float(index));
    return 1.0f - kPaceSpread * 0.5f * (1.0f + wave);
}
}

void AI_Vehicle::SetIndex(int32_t index) { m_index = index; }

CPSpline* AI_Vehicle::Path(int32_t slot) const
{
    CPSpline* path = m_paths[size_t(slot)];
    return path && ObjectRegistry::Find(m_pathSerials[size_t(slot)]) == path ? path : nullptr;
}

IPParticipant* AI_Vehicle::GetParticipant() const
{
    return m_participant && ObjectRegistry::Find(m_participantSerial) == m_participant ? m_participant : nullptr;
}

void AI_Vehicle::SetRoute(int32_t slot, CPLine* piece)
{
    if (slot >= 0 && slot < kRouteSlots)
        m_routes[size_t(slot)] = piece;
    CPLevel* level = GetLevel();
    SetPaths(level ? level->GetCentrePath() : nullptr, level ? level->GetRightSpline() : nullptr,
             level ? level->GetLeftSpline() : nullptr);
}

void AI_Vehicle::SetPaths(CPSpline* centre, CPSpline* right, CPSpline* left)
{
    CPSpline* splines[kRouteSlots] = {centre, right, left};
    for (int32_t i = 0; i < kRouteSlots; ++i) {
        m_paths[size_t(i)] = splines[i];
        m_pathSerials[size_t(i)] = splines[i] ? splines[i]->GetSerial() : 0;
    }
}

void AI_Vehicle::Attach(IPParticipant* participant, const VECTOR3& forward, float speed, int32_t rangeMin,
                        int32_t rangeMax)
{
    m_rangeMin = rangeMin;
    m_rangeMax = rangeMax;
    m_participant = participant;
    m_participantSerial = participant ? participant->GetSerial() : 0;
    m_fed = participant != nullptr;
    if (participant)
        m_position = participant->GetPosition();
    VECTOR3 heading(forward.x, forward.y, 0.0f);
    const float length = std::sqrt(heading.x * heading.x + heading.y * heading.y);
    m_heading = length > 0.0f ? heading * (1.0f / length) : VECTOR3();
    m_speed = std::fabs(speed);
    const CPLevel* level = GetLevel();
    if (level && level->IsReversed())
        m_reversed = 1;
    // A driver given no route (the player's car among the opponents of a
    // demonstration race) takes the level's paths and searches them from
    // where the car is.
    if (participant && !Path(kCentre) && level && level->GetCentrePath())
        SetRoute(-1, nullptr);
}

void AI_Vehicle::Detach()
{
    m_gunner.Release(dynamic_cast<CPPlayer*>(GetParticipant()));
    m_participant = nullptr;
    m_participantSerial = 0;
    m_fed = false;
}

void AI_Vehicle::Shoot(float dt)
{
    auto* driven = dynamic_cast<CPPlayer*>(GetParticipant());
    CPLevel* level = GetLevel();
    if (driven && level)
        m_gunner.Update(dt, *driven, *level);
    else
        m_gunner.Release(driven);
}

VECTOR3 AI_Vehicle::TravelDirection(const CPLine& piece) const
{
    // A piece's angle points back along the ring; the race runs along it
    // (the next links), or the other way round on a reversed level.
    const float a = m_reversed ? piece.angle : piece.angle - kPi;
    return VECTOR3(std::cos(a), std::sin(a), 0.0f);
}

float AI_Vehicle::HeadingError(const VECTOR3& direction) const
{
    const float c = std::clamp(Dot2(direction, m_heading), -1.0f, 1.0f);
    const float w = std::acos(c);
    return direction.x * m_heading.y - direction.y * m_heading.x < 0.0f ? -w : w;
}

CPLine* AI_Vehicle::Ahead(CPLine* piece, int32_t steps) const
{
    const bool forward = (steps >= 0) != (m_reversed != 0);
    for (int32_t i = std::abs(steps); i > 0 && piece; --i)
        piece = forward ? piece->next : piece->previous;
    return piece;
}

float AI_Vehicle::SpeedForTheRoadAhead(const CPCar* car, const DriverPace& pace) const
{
    float sideGrip = car ? car->GetSideGripLimit() : 0.0f;
    if (sideGrip > 0.0f && pace.sideGrip > 0.0f)
        sideGrip = std::min(sideGrip, pace.sideGrip);
    const float braking = car ? car->GetFullBraking() : 0.0f;
    const float grip = sideGrip > 0.0f ? sideGrip * kCornerGripShare : kDefaultCornerGrip;
    const float slowing = braking > 0.0f ? kCornerBrakingShare * braking : kDefaultCornerBraking;
    float most = 1.0e9f;
    const CPLine* piece = m_routes[kCentre];
    float distance = 0.0f;
    for (int32_t i = 0; i < kSpeedLookAhead && piece; ++i) {
        const CPLine* next = m_reversed ? piece->previous : piece->next;
        if (!next)
            break;
        float turn = std::fabs(next->angle - piece->angle);
        if (turn > kPi)
            turn = 2.0f * kPi - turn;
        const float length = std::max(CPSpline::kPieceSpacing, 1.0f);
        if (turn > 1e-4f) {
            const float bend = std::sqrt(grip * length / turn);
            most = std::min(most, std::sqrt(bend * bend + 2.0f * slowing * distance));
        }
        distance += length;
        piece = next;
    }
    return most;
}

void AI_Vehicle::MeasureRoad(float& leftRoom, float& rightRoom)
{
    // Each edge's signed distance, turned so that it is positive when the
    // car is on the edge's left; the edge left of the car then reads
    // negative.
    float offsets[2];
    int found = 0;
    for (int32_t slot : {int32_t(kRight), int32_t(kLeft)}) {
        CPSpline* edge = Path(slot);
        if (!edge || edge->GetPieceCount() == 0)
            continue;
        if (!m_routes[size_t(slot)])
            m_routes[size_t(slot)] = NearestPiece(*edge, m_position);
        float d = kEdgeRadius;
        edge->FindNearestSegment(m_position, d, 0, m_routes[size_t(slot)]);
        offsets[found++] = m_reversed ? d : -d;
    }
    if (found < 2) {
        leftRoom = rightRoom = kDefaultRoom;
        return;
    }
    leftRoom = -std::min(offsets[0], offsets[1]);
    rightRoom = std::max(offsets[0], offsets[1]);
}

void AI_Vehicle::ChooseLane(float dt, float offset, float leftRoom, float rightRoom, float bend,
                            const std::vector<std::unique_ptr<AI_Vehicle>>& drivers)
{
    const VECTOR3 left(-m_heading.y, m_heading.x, 0.0f);
    float want = 0.0f;
    float besidePush = 0.0f;
    for (const auto& other : drivers) {
        if (!other || other.get() == this || !other->m_fed)
            continue;
        const VECTOR3 v(other->m_position.x - m_position.x, other->m_position.y - m_position.y, 0.0f);
        const float along = Dot2(v, m_heading), side = Dot2(v, left);
        if (along > 0.0f && along < kPassLook && std::fabs(side) < kPassWidth &&
            (m_speed > other->m_speed + kPassCloser || m_heldBack)) {
            // Pass on the side away from it (on the inside of a bend when it
            // keeps to the middle), unless the road is too narrow there.
            const float theirs = offset + side;
            float pass = theirs > 0.0f ? -1.0f : 1.0f;
            if (std::fabs(theirs) < kMiddle && bend != 0.0f)
                pass = bend;
            const float room = pass > 0.0f ? leftRoom - side : rightRoom + side;
            if (room < kPassWidth + kEdgeMargin)
                pass = -pass;
            if (m_passTime <= 0.0f)
                m_passSide = pass;
            m_passTime = kPassHold;
        }
        if (std::fabs(along) < kBesideLength && std::fabs(side) < kBesideWidth)
            besidePush -= Sign(side) * (kBesideWidth - std::fabs(side));
    }
    if (m_passTime > 0.0f) {
        m_passTime -= dt;
        want = m_passSide * kPassOffset;
    }
    want += besidePush;
    // Never closer to an edge than the margin.
    want = std::clamp(want, offset - rightRoom + kEdgeMargin, std::max(offset - rightRoom + kEdgeMargin,
                                                                       offset + leftRoom - kEdgeMargin));
    const float most = kLaneRate * dt;
    m_lane += std::clamp(want - m_lane, -most, most);
}

bool AI_Vehicle::Recover(float dt, float error, CPPlayer& driven)
{
    const bool crashed = driven.IsCarCrashed();
    if (m_recoverTime > 0.0f) {
        m_recoverTime -= dt;
        const bool done = m_recoverTime <= 0.0f ||
                          (m_recoverTime < kBackOutTime - kShortestBackOut && std::fabs(error) < kFacingAgain);
        if (done) {
            m_recoverTime = 0.0f;
            m_stillTime = -kBackOutGrace;
            return false;
        }
    } else {
        const bool still = !crashed && !m_carAhead && m_speed < kStillSpeed && m_targetSpeed >= 3.0f * kStillSpeed;
        m_stillTime = still ? m_stillTime + dt : std::min(m_stillTime + dt, 0.0f);
        if (std::fabs(error) <= kFacingAway && m_stillTime < kStillTime)
            return false;
        // Backing out on the opposite lock turns the nose towards the road.
        m_recoverTime = kBackOutTime;
        m_recoverSteer = error != 0.0f ? -Sign(error) : -Sign(m_steering);
        m_stillTime = 0.0f;
    }
    m_steering = m_recoverSteer * CPCar::kSteeringLimit;
    m_throttleFactor = 1.0f;
    m_heldBack = true;
    m_boost = false;
    m_targetSpeed = 0.0f;
    m_pedal = kBackOutPedal;
    m_throttle = 0.0f;
    CPCar* car = driven.GetCar();
    const float accel = car ? car->GetParams().accelBack : 0.0f;
    driven.SetBrakeLights(false, true);
    m_brakeLights = false;
    driven.SetNitro(0.0f);
    driven.SetControls(accel > 0.0f ? m_pedal * kFullPush / accel : m_pedal, m_steering);
    return true;
}

void AI_Vehicle::Drive(CPPlayer& driven, float throttle, float speedCap, const DriverPace& pace)
{
    CPCar* car = driven.GetCar();
    if (!car) {
        m_pedal = throttle;
        driven.SetControls(throttle, m_steering);
        return;
    }
    const CarParams& params = car->GetParams();
    float top = params.maxFrontSpeed > 0.0f ? params.maxFrontSpeed : kDefaultTopSpeed;
    // A car faster than the player's keeps to the player's car's top speed,
    // pull (and grip in the bends), so that a race of mixed cars stays close
    // and the player's car can win it.
    if (pace.topSpeed > 0.0f)
        top = std::min(top, pace.topSpeed);
    const float pull = car->GetFullPull();
    const float mostPedal = pace.pull > 0.0f && pull > pace.pull ? pace.pull / pull : 1.0f;
    const float share = std::clamp(throttle / kFullPush, 0.0f, 1.0f);
    m_targetSpeed = std::min(top * std::cbrt(share), speedCap) * PaceOf(m_index, m_stepTime);
    const float speed = car->GetForwardSpeed();
    m_pedal = std::clamp((m_targetSpeed - speed) * kPedalGain, -kHardestBrake, mostPedal);
    const float accel = m_pedal >= 0.0f ? params.accelFront : params.accelBack;
    driven.SetControls(accel > 0.0f ? m_pedal * kFullPush / accel : m_pedal, m_steering);
}

void AI_Vehicle::Step(float dt, const DriverRace& race, const std::vector<std::unique_ptr<AI_Vehicle>>& drivers)
{
    // 1.-2.
    IPParticipant* participant = GetParticipant();
    m_fed = participant != nullptr;
    CPPlayer* driven = dynamic_cast<CPPlayer*>(participant);
    if (!driven || driven->IsLocked())
        return;
    m_stepTime += dt;

    // 3. The route: the piece n ahead of the nearest, its direction and how
    // far the car is to its left.
    CPSpline* centre = Path(kCentre);
    if (!centre || centre->GetPieceCount() == 0) {
        if (!m_reportedNoRoute)
            GetMessageLog()->Print(0, "Computer driver %d has no route on the centre path; its car stands\n",
                                   int(m_index));
        m_reportedNoRoute = true;
        m_steering = m_throttle = m_pedal = m_targetSpeed = 0.0f;
        driven->SetNitro(0.0f);
        driven->SetControls(0.0f, 0.0f);
        return;
    }
    if (!m_routes[kCentre])
        m_routes[kCentre] = NearestPiece(*centre, m_position);
    const int32_t lookAhead = std::max<int32_t>(1, int32_t(m_throttleFactor));
    float d = kRouteRadius;
    const float angle = centre->FindNearestSegment(m_position, d, m_reversed ? lookAhead : -lookAhead,
                                                   m_routes[kCentre]);
    const float g = m_reversed ? angle : angle - kPi;
    if (!m_reversed)
        d = -d;

    // 4.
    float w = HeadingError(VECTOR3(std::cos(g), std::sin(g), 0.0f));

    // 5. Facing away from the road, or standing where it should drive: back
    // out and turn round.
    if (Recover(dt, w, *driven))
        return;

    // 6. A bend ahead: brake lights, no boost.
    bool boostAllowed = true;
    bool brakes = false;
    const float speedCap = SpeedForTheRoadAhead(driven->GetCar(), race.pace);
    if (m_speed > kBendSpeed) {
        CPLine* piece = m_routes[kCentre];
        for (int32_t i = 1; i <= kBendLast && piece; ++i) {
            piece = Ahead(piece, 1);
            if (i < kBendFirst || !piece)
                continue;
            if (std::fabs(HeadingError(TravelDirection(*piece)) - w) > kBendAngle) {
                driven->SetBrakeLights(true, false);
                brakes = true;
                boostAllowed = false;
                break;
            }
        }
    }

    // 7. Towards its line across the road.
    m_throttleFactor = 1.0f;
    float leftRoom = kDefaultRoom, rightRoom = kDefaultRoom;
    MeasureRoad(leftRoom, rightRoom);
    float bend = 0.0f;
    if (const CPLine* ahead = Ahead(m_routes[kCentre], kPassBendPieces)) {
        // The turn of the road over the next pieces: positive to the left.
        const VECTOR3 now = TravelDirection(*m_routes[kCentre]), then = TravelDirection(*ahead);
        const float turn = std::atan2(now.x * then.y - now.y * then.x, Dot2(now, then));
        bend = turn > kPassBend ? 1.0f : turn < -kPassBend ? -1.0f : 0.0f;
    }
    ChooseLane(dt, d, leftRoom, rightRoom, bend, drivers);
    w += dt * (d - m_lane) * m_speed * kLineGain;
    m_learntTurn = std::clamp(m_learntTurn + dt * (d - m_lane) * kLineLearning, -kMostLearnt, kMostLearnt);
    const float lineSteer = m_learntTurn + kLineSteer * (d - m_lane);

    // 8. A car close straight ahead.
    m_heldBack = false;
    m_carAhead = false;
    for (const auto& other : drivers) {
        if (!other || other.get() == this || !other->m_fed)
            continue;
        VECTOR3 v(other->m_position.x - m_position.x, other->m_position.y - m_position.y, 0.0f);
        const float length = std::sqrt(v.x * v.x + v.y * v.y);
        if (length <= 0.0f || length >= kAvoidDistance)
            continue;
        v = v * (1.0f / length);
        if (std::acos(std::clamp(Dot2(v, m_heading), -1.0f, 1.0f)) < kAvoidCone) {
            m_heldBack = m_carAhead = true;
            m_throttleFactor *= kAvoidFactor;
        }
    }

    // 9. A sharp turn.
    w = std::clamp(w, -kSteerLimit, kSteerLimit);
    if (std::fabs(w) >= kSharpTurn && m_speed > kBendSpeed) {
        m_heldBack = true;
        m_throttleFactor *= kSharpTurnFactor;
    } else {
        driven->SetBrakeLights(false, true);
        brakes = false;
    }
    m_brakeLights = brakes;

    // 10.
    m_steering = std::fabs(w) > kSteerDeadZone ? std::fabs(w) * w * kSteerGain : 0.0f;
    m_steering = std::clamp(m_steering + lineSteer, -kSteerLimit, kSteerLimit);

    // 11. The band ahead of the player, in pieces.
    int32_t found = -1;
    if (race.playerPiece) {
        const CPLine* piece = m_routes[kCentre];
        for (int32_t i = 0; i <= kPlayerSearch && piece; ++i) {
            if (piece == race.playerPiece) {
                found = i;
                break;
            }
            piece = m_reversed ? piece->next : piece->previous;
        }
    }
    if (found > m_rangeMax) {
        m_throttleFactor *= kFarAheadFactor;
        boostAllowed = false;
        m_heldBack = true;
    } else if (found >= m_rangeMin) {
        boostAllowed = false;
        m_heldBack = true;
    } else if (!m_heldBack) {
        m_throttleFactor *= kCatchUpFactor;
    }

    // 12.
    m_boost = race.targetNitro && !m_heldBack && boostAllowed && std::fabs(m_steering) < kBoostSteering;
    driven->SetNitro(m_boost ? 1.0f : 0.0f);

    // 13.
    const int32_t level = std::clamp<int32_t>(race.levelNumber, 1, 12);
    m_throttle = (0.95f - float(36 - 3 * level) * 0.01f) * m_throttleFactor * kFullPush;
    Drive(*driven, m_throttle, speedCap, race.pace);
}
