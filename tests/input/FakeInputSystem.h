#pragma once
// A fake input system for tests: its devices hand out the states a test
// sets and count how they were used. The task owns thin handles, so the
// test still reaches the devices after the task took them.
#include <cstring>
#include <memory>
#include <vector>

#include "platform/input/InputDevice.h"

class FakeDevice : public IPInputDevice
{
public:
    explicit FakeDevice(uint32_t stateSize) : state(stateSize, 0) {}

    HRESULT Acquire() override
    {
        ++acquires;
        acquired = true;
        return acquireResult;
    }
    HRESULT Unacquire() override
    {
        acquired = false;
        return S_OK;
    }
    HRESULT Poll() override
    {
        ++polls;
        return S_OK;
    }
    HRESULT GetDeviceState(uint32_t size, void* data) override
    {
        if (size != state.size())
            return E_INVALIDARG;
        if (FAILED(readResult))
            return readResult;
        if (!acquired)
            return DIERR_NOTACQUIRED;
        std::memcpy(data, state.data(), size);
        if (size == sizeof(DIMOUSESTATE))  // movement is counted from read to read
            std::memset(state.data(), 0, 12);
        return S_OK;
    }

    std::vector<uint8_t> state;
    HRESULT acquireResult = S_OK;
    HRESULT readResult = S_OK;
    bool acquired = false;
    int acquires = 0;
    int polls = 0;
};

class FakeInputSystem : public IPInputSystem
{
public:
    FakeDevice keyboard{256};
    FakeDevice mouse{sizeof(DIMOUSESTATE)};
    FakeDevice controller{0};
    bool hasController = false;
    HRESULT keyboardResult = S_OK;

    HRESULT CreateKeyboard(std::unique_ptr<IPInputDevice>* device) override
    {
        if (FAILED(keyboardResult))
            return keyboardResult;
        *device = std::make_unique<Handle>(keyboard);
        return S_OK;
    }
    HRESULT CreateMouse(std::unique_ptr<IPInputDevice>* device) override
    {
        *device = std::make_unique<Handle>(mouse);
        return S_OK;
    }
    HRESULT CreateController(std::unique_ptr<IPInputDevice>* device) override
    {
        if (!hasController)
            return S_FALSE;
        *device = std::make_unique<Handle>(controller);
        return S_OK;
    }

    void SetKey(int code, bool down) { keyboard.state[code] = down ? 0x80 : 0; }
    DIMOUSESTATE& Mouse() { return *reinterpret_cast<DIMOUSESTATE*>(mouse.state.data()); }

private:
    class Handle : public IPInputDevice
    {
    public:
        explicit Handle(FakeDevice& device) : m_device(device) {}
        HRESULT Acquire() override { return m_device.Acquire(); }
        HRESULT Unacquire() override { return m_device.Unacquire(); }
        HRESULT Poll() override { return m_device.Poll(); }
        HRESULT GetDeviceState(uint32_t size, void* data) override { return m_device.GetDeviceState(size, data); }

    private:
        FakeDevice& m_device;
    };
};
