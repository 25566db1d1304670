#pragma once
// The sound device with its 3D listener and the name-to-sound table.
// First form: it keeps the listener and the table; the device itself comes
// with the sound subsystem.
#include <map>
#include <string>

#include "core/SmartPtr.h"
#include "platform/system/Result.h"
#include "sound/Sound.h"

struct AudioVector
{
    float x = 0, y = 0, z = 0;
};

class CNAudio
{
public:
    CNAudio();
    virtual ~CNAudio();

    // Opens the device for the main window. Start-up ignores the result.
    HRESULT Init(void* mainWindow);
    void SetListenerPosition(const AudioVector& position, const AudioVector& velocity);
    void SetListenerOrientation(const AudioVector& top, const AudioVector& front);

    // Releases every sound of the table and empties it (after the loop).
    void ReleaseAllSounds();

    const AudioVector& GetListenerPosition() const { return m_position; }
    const AudioVector& GetListenerTop() const { return m_top; }
    const AudioVector& GetListenerFront() const { return m_front; }
    size_t GetSoundCount() const { return m_sounds.size(); }

private:
    std::map<std::string, CPSmartPtr<CNSound>> m_sounds;
    AudioVector m_position, m_velocity, m_top, m_front;
};

CNAudio* GetAudio();
