#pragma once
// Inside the audio layer only: plays a loopback device in real time to
// nowhere. A thread of its own renders as many frames as the clock says have
// passed and throws them away, so voices advance, end and drain their queues
// as they would on a sound card, and the game behaves the same without one.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

struct AudioDeviceCore;

class LoopbackClock
{
public:
    explicit LoopbackClock(std::shared_ptr<AudioDeviceCore> core);
    // Ends the thread; the device may close afterwards.
    ~LoopbackClock();
    LoopbackClock(const LoopbackClock&) = delete;
    LoopbackClock& operator=(const LoopbackClock&) = delete;

private:
    void Run();

    std::shared_ptr<AudioDeviceCore> m_core;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_quit = false;
    std::thread m_thread;
};
