#pragma once
// Small stand-ins for what the layers above the scene give a game object
// (part animations, enemy controllers), a kernel that runs a given number
// of passes, and matrix comparisons.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/Kernel.h"
#include "core/KernelPasses.h"
#include "platform/gfx/math/Math3D.h"
#include "platform/window/MessageQueue.h"
#include "scene/EnemyController.h"
#include "scene/GameObject.h"
#include "scene/PartAnimation.h"
#include "script/LuaScript.h"
#include <lua5.1/lua.hpp>

// Runs a chunk in the state; "" on success, else the error text.
inline std::string RunLua(lua_State* L, const std::string& chunk)
{
    if (luaL_dostring(L, chunk.c_str()) == 0)
        return "";
    std::string error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
    lua_pop(L, 1);
    return error;
}

// A part animation that counts its passes.
class CountingAnimation : public IPPartAnimation
{
public:
    explicit CountingAnimation(int* updates = nullptr) : m_updates(updates) {}
    void Update() override
    {
        if (m_updates)
            ++*m_updates;
    }
    int32_t GetKind() const override { return 1; }
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CountingAnimation"; }
    IPPartAnimation* CloneAnimation() const override
    {
        auto* copy = new CountingAnimation(m_updates);
        copy->SetLoop(m_loop);
        return copy;
    }
    int* m_updates;
};

// A task that runs a function on each of its passes.
class CallbackTask : public IPTask
{
public:
    explicit CallbackTask(std::function<void(int pass)> call) : m_call(std::move(call)) {}
    void Update() override { m_call(++m_pass); }
    int32_t GetKind() const override { return 0; }
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CallbackTask"; }

private:
    std::function<void(int)> m_call;
    int m_pass = 0;
};

struct DamageRecord {
    VECTOR3 position;
    VECTOR3 direction;
    float amount;
    IPMMObject* source;
    uint8_t quiet;
};

class RecordingController : public IPEnemyController
{
public:
    explicit RecordingController(std::vector<std::string>* log) : m_log(log) {}
    ~RecordingController() override { m_log->push_back("deleted"); }
    void Think() override { m_log->push_back("think"); }
    void Attack() override { m_log->push_back("attack"); }
    void OnDamage(const VECTOR3& position, const VECTOR3& direction, float amount, IPMMObject* source,
                  uint8_t quiet) override
    {
        damage.push_back(DamageRecord{position, direction, amount, source, quiet});
        m_log->push_back("damage");
    }
    std::vector<DamageRecord> damage;

private:
    std::vector<std::string>* m_log;
};

// A kernel for the test's life.
class KernelFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearWindowMessages();
        g_AppActive = 1;
        kernel = std::make_unique<CPKernel>();
        kernel->SetInactiveWait(0);
    }
    void TearDown() override
    {
        kernel.reset();
        SetMessagePump(nullptr);
        ClearWindowMessages();
    }
    // Runs the loop for the given number of task passes, then quits.
    void RunPasses(int passes) { RunKernelPasses(*kernel, passes); }
    // A script task that accepts commands (started, not in the kernel).
    std::unique_ptr<CPLuaScript> RunningScript()
    {
        auto script = std::make_unique<CPLuaScript>();
        script->Start();
        return script;
    }
    // The commands queued for the script, oldest first, as "name param".
    static std::vector<std::string> Drain(CPLuaScript& script)
    {
        std::vector<std::string> out;
        while (script.SetNextCommand()) {
            const ScriptCommand* c = script.GetCurrentCommand();
            std::string line = c->name;
            for (const std::string& p : c->params)
                line += " " + p;
            out.push_back(line);
        }
        return out;
    }

    std::unique_ptr<CPKernel> kernel;
};

// A new object of that name, made a child of parent (which owns it).
inline CPGameObject* AddNew(CPGameObject& parent, const char* name)
{
    auto* child = new CPGameObject(name);
    EXPECT_TRUE(parent.AddChild(child));
    return child;
}

inline void ExpectVectorNear(const VECTOR3& actual, const VECTOR3& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline void ExpectMatrixNear(const MATRIX& actual, const MATRIX& expected, float tolerance = 1e-4f)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance) << "row " << r << " column " << c;
}

inline MATRIX Translation(float x, float y, float z)
{
    MATRIX m;
    MatrixTranslation(&m, x, y, z);
    return m;
}
