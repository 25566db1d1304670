// The functions that do nothing useful: what each hands back, and that each
// leaves the rest of the game alone.
#include "ScriptApiHarness.h"

namespace
{
const ScriptRow kInertRows[] = {
    {"SetBrightness and DumpAIInfo are one function returning nothing",
     "Record(SetBrightness == DumpAIInfo, select('#', SetBrightness(1)), select('#', DumpAIInfo('x', 2)))",
     {"true|0|0"}},
    {"SaveLog and SetLensFlare return nothing, whatever they are given",
     "Record(select('#', SaveLog('text')), select('#', SaveLog()), select('#', SaveLog({})),"
     " select('#', SetLensFlare(1, 2, 3)), select('#', SetLensFlare('a')))",
     {"0|0|0|0|0"}},
    {"IsInTable is always false",
     "Record(IsInTable(5), IsInTable(), IsInTable('5'), select('#', IsInTable(5, 6)))",
     {"false|false|false|1"}},
    {"GetAICount gives a count, not its argument nor itself",
     "Record(type(GetAICount()), GetAICount(), GetAICount(7), GetAICount('x', {}), select('#', GetAICount(1, 2)))",
     {"number|0|0|0|1"}},
    {"AddScore hands back its argument, nil without one",
     "Record(AddScore(5), AddScore(5, 9), AddScore('12'), tostring(AddScore()), select('#', AddScore()),"
     " select('#', AddScore(1, 2, 3)))",
     {"5|5|12|nil|1|1"}},
};

using InertFunctionsTest = ScriptApiTest;

TEST_F(InertFunctionsTest, HandBackWhatTheirRowsSay) { RunRows(kInertRows); }

TEST_F(InertFunctionsTest, TouchNoSettingNorTheClock)
{
    const float planeBefore = plane;
    EXPECT_EQ(Run("SetBrightness(0.1) DumpAIInfo(3) SetLensFlare(0, 0, 0) SaveLog('x') AddScore(100)"
                  " Record(GetDeltaTime())"),
              (std::vector<std::string>{"0.125"}));
    EXPECT_EQ(plane, planeBefore);
    EXPECT_EQ(g_TimeScale, 1.0f);
    EXPECT_EQ(lensflare, 1);
}
}
