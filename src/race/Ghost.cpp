#include "race/Ghost.h"

#include <cmath>

#include "race/Participant.h"
#include "scene/GameObject.h"

namespace
{
const char* const kBody = "bike";
const char* const kOtherBody = "bike01";
const char* const kTumblingPart = "car2";

const QUATERNION kIdentity(0.0f, 0.0f, 0.0f, 1.0f);

QUATERNION OrientationOf(const CPGameObject* part) { return part ? part->GetOrientation() : kIdentity; }

bool Finite(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

GhostFrame CaptureGhostFrame(const IPParticipant& car, float time)
{
    GhostFrame frame;
    frame.position = car.GetPosition();
    frame.orientation = car.GetOrientation();
    frame.partFlag = car.IsBikeShown() ? 1 : 0;
    frame.partOrientation = OrientationOf(car.FindChild(frame.partFlag ? kBody : kOtherBody));
    frame.car2Orientation = OrientationOf(car.FindChild(kTumblingPart));
    frame.time = time;
    return frame;
}

bool RecordGhostFrame(std::vector<GhostFrame>& samples, float& lastSampleTime, float clock, const IPParticipant& car)
{
    if (!(lastSampleTime + kGhostSampleInterval < clock))
        return false;
    lastSampleTime = clock;
    samples.push_back(CaptureGhostFrame(car, clock));
    return true;
}

bool PlaceGhost(CPGameObject& model, const std::vector<GhostFrame>& frames, int32_t& index, float clock)
{
    if (frames.size() < 2)
        return false;
    const int32_t last = int32_t(frames.size()) - 1;
    if (index < 0 || index > last)
        index = index < 0 ? 0 : last;
    // A sample whose time is not a number counts as passed.
    while (index < last && !(frames[size_t(index)].time >= clock))
        ++index;
    const GhostFrame& next = frames[size_t(index)];
    if (index == 0 || !(next.time >= clock))
        return false;
    const GhostFrame& previous = frames[size_t(index) - 1];

    const float span = next.time - previous.time;
    float t = span > 0.0f ? (clock - previous.time) / span : 1.0f;
    if (!std::isfinite(t))
        t = 1.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    VECTOR3 position;
    Vec3Lerp(&position, &previous.position, &next.position, t);
    if (!Finite(position))
        return false;

    CPGameObject* shown = model.FindChild(next.partFlag ? kBody : kOtherBody);
    CPGameObject* hidden = model.FindChild(next.partFlag ? kOtherBody : kBody);
    if (shown) {
        shown->SetVisible(1);
        shown->SetOrientation(next.partOrientation);
    }
    if (hidden)
        hidden->SetVisible(0);
    if (CPGameObject* tumbling = model.FindChild(kTumblingPart))
        tumbling->SetOrientation(next.car2Orientation);
    model.SetPosition(position);
    model.SetOrientation(next.orientation);
    model.UpdateTransform();
    return true;
}
