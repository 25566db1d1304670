#include "vehicles/CarParams.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <unordered_set>

#include <tinyxml.h>

#include "core/MessageLog.h"
#include "scene/GameObject.h"

namespace
{
constexpr int32_t kMostRays = 8;
// Rates, forces and speeds beyond this, and lengths beyond kLongest metres,
// are no car's.
constexpr double kLargestValue = 1e7;
constexpr double kLongest = 100.0;

// Reads the rows of one description and says what is wrong with it, each
// thing once per description name in a run (twelve cars share one file).
class DescriptionReader
{
public:
    explicit DescriptionReader(const CPGameObject& owner)
        : m_owner(owner), m_file(owner.GetDescriptionName().empty() ? "the description of \"" + owner.GetName() + "\""
                                                                      : owner.GetDescriptionName())
    {
    }

    // The element at the path below a top-level element, or null (a node of
    // that name that is not an element counts as missing).
    const TiXmlElement* Find(const char* top, std::initializer_list<const char*> below) const
    {
        const TiXmlElement* element = m_owner.FindDescriptionElement(top);
        for (const char* name : below) {
            if (!element)
                break;
            const TiXmlNode* child = element->FirstChild(name);
            element = child ? child->ToElement() : nullptr;
        }
        return element;
    }
    // The same, reported when missing.
    const TiXmlElement* Element(const char* top, std::initializer_list<const char*> below, const char* pathText)
    {
        const TiXmlElement* element = Find(top, below);
        if (!element)
            Report("has no %s; the car keeps what it had for it", pathText);
        return element;
    }

    // A number attribute into field; a missing one, one that is no finite
    // number and one beyond what any car is made of (the limit, either
    // way) leave the field and are reported.
    bool Number(const TiXmlElement* element, const char* pathText, const char* name, float& field,
                double limit = kLargestValue)
    {
        double value = 0.0;
        const int result = element->QueryDoubleAttribute(name, &value);
        if (result == TIXML_NO_ATTRIBUTE) {
            Report("%s has no %s; %g is used", pathText, name, double(field));
            return false;
        }
        if (result != TIXML_SUCCESS || !std::isfinite(value)) {
            Report("%s %s=\"%s\" is no number; %g is used", pathText, name, element->Attribute(name), double(field));
            return false;
        }
        if (std::fabs(value) > limit) {
            Report("%s %s=\"%s\" is beyond %g; %g is used", pathText, name, element->Attribute(name), limit,
                   double(field));
            return false;
        }
        field = float(value);
        return true;
    }

    // A row below "physics": the element at the path and its numbers, each
    // into its field. The element, or null when missing.
    const TiXmlElement* Row(std::initializer_list<const char*> below,
                            std::initializer_list<std::pair<const char*, float*>> fields)
    {
        std::string path = "physics";
        for (const char* name : below)
            path += std::string("/") + name;
        const TiXmlElement* element = Element("physics", below, path.c_str());
        if (element)
            for (const auto& [name, field] : fields)
                Number(element, path.c_str(), name, *field);
        return element;
    }

    // For values that are posted rather than kept: 0 when missing or bad.
    float Posted(const TiXmlElement* element, const char* pathText, const char* name)
    {
        float value = 0.0f;
        if (!element) {
            Report("has no %s; %s is posted as 0.00", pathText, name);
            return 0.0f;
        }
        if (!Number(element, pathText, name, value))
            return 0.0f;
        return value;
    }

    void Report(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        char text[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof(text), format, args);
        va_end(args);
        const std::string key = m_file + '\n' + text;
        static std::unordered_set<std::string> reported;
        if (!reported.insert(key).second)
            return;
        GetMessageLog()->Print(0, "Car: %s: %s\n", m_file.c_str(), text);
    }

private:
    const CPGameObject& m_owner;
    std::string m_file;
};

void ReadWheelGeometry(DescriptionReader& in, CarParams& p)
{
    const char* path = "physics/geometry/wheels";
    const TiXmlElement* wheels = in.Element("physics", {"geometry", "wheels"}, path);
    if (!wheels)
        return;
    float count = float(p.wheelCount);
    if (in.Number(wheels, path, "count", count, 1e9)) {
        const double whole = std::trunc(double(count));
        p.wheelCount = int32_t(whole < 0.0 ? 0.0 : (whole > kMostRays ? kMostRays : whole));
        if (whole < 0.0 || whole > kMostRays)
            in.Report("%s count=\"%s\" is outside 0..%d; the car has %d rays", path, wheels->Attribute("count"),
                      kMostRays, p.wheelCount);
    }
    in.Number(wheels, path, "x", p.rayInset, kLongest);
    in.Number(wheels, path, "y", p.rayHeight, kLongest);
    in.Number(wheels, path, "length", p.rayLength, kLongest);
    in.Number(wheels, path, "radius", p.wheelRadius, kLongest);
    in.Number(wheels, path, "front_min_radius", p.frontMinRadius);
    in.Number(wheels, path, "back_min_radius", p.backMinRadius);
    in.Number(wheels, path, "width", p.wheelWidth);
    if (const char* fixed = wheels->Attribute("fixed")) {
        p.fixedMin = std::string(fixed) == "min";
        p.fixedMax = std::string(fixed) == "max";
    } else {
        in.Report("%s has no fixed; the car keeps what it had", path);
    }
}

void ReadTuning(DescriptionReader& in, const TiXmlElement* speed, CarTuning& tuning)
{
    double angle = 0.0;
    if (speed->QueryDoubleAttribute("angle", &angle) == TIXML_NO_ATTRIBUTE)
        return;
    tuning.present = true;
    tuning.angle = in.Posted(speed, "physics/params/speed", "angle");
    tuning.fovDiv = in.Posted(in.Find("camera", {}), "camera", "fov_div");
    const char* path = "physics/params/acceleration";
    const TiXmlElement* acceleration = in.Find("physics", {"params", "acceleration"});
    tuning.accelFront = in.Posted(acceleration, path, "accel_front");
    tuning.accelBack = in.Posted(acceleration, path, "accel_back");
    tuning.speedFront = in.Posted(acceleration, path, "speed_front");
    tuning.speedBack = in.Posted(acceleration, path, "speed_back");
}

// Values no car can drive with: the car is built without what they feed.
void CheckUsable(DescriptionReader& in, CarParams& p)
{
    auto notBelowZero = [&](float& value, const char* name, const char* effect) {
        if (value < 0.0f) {
            in.Report("%s %g is below 0; %s", name, double(value), effect);
            value = 0.0f;
        }
    };
    notBelowZero(p.springFront, "spring1", "the front rays have no spring");
    notBelowZero(p.springRear, "spring2", "the rear rays have no spring");
    notBelowZero(p.damping, "damping", "the rays have no damping");
    notBelowZero(p.brake, "brake", "an undriven car rolls on");
    notBelowZero(p.frictionFront, "friction front", "the front rays have no side grip");
    notBelowZero(p.frictionBack, "friction back", "the rear rays have no side grip");
    if (p.slide < 0.0f || p.slide > 1.0f) {
        const float kept = p.slide < 0.0f ? 0.0f : 1.0f;
        in.Report("slide %g is outside 0..1; %g is used", double(p.slide), double(kept));
        p.slide = kept;
    }
    if (!(p.wheelRadius > 0.0f))
        in.Report("wheel radius %g is not above 0; the wheels do not turn", double(p.wheelRadius));
    if (!(p.maxFrontSpeed > 0.0f))
        in.Report("max_front_speed %g is not above 0; the drive forward has no top speed", double(p.maxFrontSpeed));
    if (!(p.maxRearSpeed > 0.0f))
        in.Report("max_rear_speed %g is not above 0; the drive backward has no top speed", double(p.maxRearSpeed));
}
}

void ReadCarParams(const CPGameObject& owner, CarParams& p, CarTuning& tuning)
{
    DescriptionReader in(owner);
    tuning = CarTuning();

    ReadWheelGeometry(in, p);

    if (const TiXmlElement* physics = owner.FindDescriptionElement("physics")) {
        const char* debug = physics->Attribute("debug");
        if (debug && std::string(debug) == "true")
            p.debug = true;
    }

    in.Row({"params", "wheels"}, {{"spring1", &p.springFront}, {"spring2", &p.springRear}, {"damping", &p.damping}});
    if (const TiXmlElement* speed =
            in.Row({"params", "speed"}, {{"max_front_speed", &p.maxFrontSpeed}, {"max_rear_speed", &p.maxRearSpeed}}))
        ReadTuning(in, speed, tuning);
    in.Row({"params", "friction"}, {{"front", &p.frictionFront}, {"back", &p.frictionBack}, {"slide", &p.slide}});
    in.Row({"params", "acceleration"}, {{"front", &p.accelFront}, {"back", &p.accelBack}, {"brake", &p.brake}});
    in.Row({"params", "inertion"}, {{"yaw", &p.inertionYaw}, {"pitch", &p.inertionPitch}});

    if (const TiXmlElement* shadow = in.Element("render", {"shadow"}, "render/shadow")) {
        if (const char* name = shadow->Attribute("name"))
            p.shadowName = name;
        else
            in.Report("render/shadow has no name; the car has no shadow name");
    }

    CheckUsable(in, p);
}
