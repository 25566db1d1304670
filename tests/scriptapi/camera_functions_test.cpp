// The camera functions on the level's chase camera and on the renderer's
// default camera: camera sets, field of view, the chased point, the fixed
// view and the demonstration view.
#include "RaceScriptFixture.h"

namespace
{
using race_script::RaceScriptTest;
using CameraFunctionsTest = RaceScriptTest;
}

TEST_F(CameraFunctionsTest, CameraSetsTurnRoundAndTheFixedViewLooksAhead)
{
    RunRows(std::vector<ScriptRow>{
        {"ChangeGameCamera goes 1, 2, 0; set 2 is the fixed view; SetCameraPlayer picks 1 or 0",
         "InitLevel('level1', false) Record(GetCameraPlayer())\n"
         "for i = 1, 3 do local set = ChangeGameCamera() Record(set, GetCameraPlayer(), select(8, TestCamera())) end\n"
         "SetCameraPlayer(true) Record(GetCameraPlayer()) SetCameraPlayer(nil) Record(GetCameraPlayer())",
         {"0", "1|1|false", "2|2|true", "0|0|false", "1", "0"}},
        {"each set's field of view is the car's",
         "InitLevel('level1', false) Record(GetFov1(), GetFov2())", {"55|65"}},
        {"in the fixed view the look-at is one unit ahead of the eye along the car",
         WITH_ROUNDING("InitLevel('level1', false) StartLevel() ChangeGameCamera() ChangeGameCamera() Update() Update()\n"
                       "local ex, ey, ez, lx, ly, lz = GetCameraPositions() R(lx - ex, ly - ey, lz - ez)"),
         {"1|0|0"}, 3},
    });
}

TEST_F(CameraFunctionsTest, FieldOfViewTargetPointAndYawAreSet)
{
    RunRows(std::vector<ScriptRow>{
        {"a fresh camera takes its first field of view at once, later ones are eased toward",
         WITH_ROUNDING("InitLevel('level1', false) SetFOV(60) R(select(4, TestCamera()))\n"
                       "SetFOV(90) R(select(4, TestCamera())) SetFOV(0 / 0) SetFOV(1e300) R(select(4, TestCamera()))"),
         {"60|60|1.0472|1.0472|false", "60|90|1.0472|1.0472|false", "60|90|1.0472|1.0472|false"}},
        {"the chased point and the yaw as set; points and angles that are no numbers are dropped",
         WITH_ROUNDING("InitLevel('level1', false) SetCameraPos(1, 2, 3) SetCameraZAngle(0.5)\n"
                       "R(select(4, GetCameraPositions())) R(GetCameraZAngle())\n"
                       "SetCameraPos(0 / 0, 1, 1) SetCameraPos(1, 1e300, 1) SetCameraZAngle(0 / 0)\n"
                       "R(select(4, GetCameraPositions())) R(GetCameraZAngle())"),
         {"1|2|3", "0.5", "1|2|3", "0.5"}},
        {"motion blur on with its amount, off at 0",
         "SetMotionBlur(0.5) Record(TestMotionBlur()) SetMotionBlur(0) Record(TestMotionBlur())\n"
         "SetMotionBlur(0 / 0) Record(TestMotionBlur())",
         {"1|0.5", "0|0", "0|0"}},
        {"the default camera: 70 degrees, from 1 to 1000, at the origin looking along +x",
         WITH_ROUNDING("R(select('#', TestDefaultCamera())) SetDefaultCamera() SetDefaultCamera() R(TestDefaultCamera())"),
         {"0", "1.2217|1|1000|0|0|0|1|0|0"}},
    });
}

TEST_F(CameraFunctionsTest, TheDemonstrationViewChangesOnlyWhenAskedForAnother)
{
    RunRows(std::vector<ScriptRow>{
        {"SetCamera(true): rolling view 1, the clock reset, a side, the player's heading and a pitch",
         WITH_ROUNDING("InitLevel('level1', false) SetCameraZAngle(2) SetCamera(true)\n"
                       "local view, clock, side = TestDemoView() local pitch = select(3, TestCamera())\n"
                       "local low, top = math.abs(pitch + 0.2617994) < 1e-6, math.abs(pitch + 1.5707964) < 1e-6\n"
                       "R(view, clock, side == 1 or side == -1, math.abs(GetCameraZAngle()) < 1e-3, low or top)\n"
                       "SetCameraZAngle(2) SetCamera(true) R(TestDemoView() , GetCameraZAngle())\n"
                       "SetCamera(false) R(TestDemoView(), math.abs(GetCameraZAngle()) < 1e-3)"),
         {"1|0|true|true|true", "1|2", "0|true"}},
    });
}

TEST_F(CameraFunctionsTest, WithoutALevelNothingIsReadOrSet)
{
    RunRows(std::vector<ScriptRow>{
        {"every reader gives no result (ChangeGameCamera -1); every setter and bad argument is passed over",
         "SetCameraPos(1, 2, 3) SetCameraZAngle(1) SetCamera(true) SetFOV(60) SetCameraPlayer(true)\n"
         "Record(ChangeGameCamera(), select('#', GetCameraPositions()), select('#', GetCameraZAngle()),\n"
         "  select('#', GetCameraPlayer()), select('#', GetFov1()), select('#', GetFov2()))\n"
         "for _, bad in ipairs({'x', {}, globalObject, 1e300, -1e300}) do\n"
         "  SetCameraPos(bad, bad, bad) SetCameraZAngle(bad) SetCamera(bad) SetFOV(bad) SetCameraPlayer(bad)\n"
         "  SetMotionBlur(bad)\n"
         "end\n"
         "InitLevel('level1', false) SetCameraPos('x', {}, nil) Record(select(4, GetCameraPositions()))",
         {"-1|0|0|0|0|0", "0|0|0"}},
    });
}
