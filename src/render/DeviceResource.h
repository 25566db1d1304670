#pragma once
// Holders of device objects that a device reset destroys. Every holder
// derives from IPDeviceResource; construction enters it in one global list
// and destruction takes it out, so the renderer can tell every live holder to
// let go before a reset and to rebuild after it, in order of construction.
#include <cstddef>
#include <list>

class IPDeviceResource
{
public:
    IPDeviceResource();
    IPDeviceResource(const IPDeviceResource& other);
    IPDeviceResource& operator=(const IPDeviceResource&) { return *this; }
    virtual ~IPDeviceResource();

    // Release every device object (before the reset).
    virtual void OnDeviceLost() = 0;
    // Recreate them (after a successful reset).
    virtual void OnDeviceReset() = 0;

private:
    std::list<IPDeviceResource*>::iterator m_node;
};

// The walks over the registry, first constructed first. A holder destroyed
// during a walk (its own or another's) is skipped, never called.
void BroadcastDeviceLost();
void BroadcastDeviceReset();
// Number of live holders (tests).
size_t GetDeviceResourceCount();
