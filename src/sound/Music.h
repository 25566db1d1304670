#pragma once
// The music task. First form: it remembers what it was asked to play; the
// streaming comes with the sound subsystem.
#include <string>

#include "core/Task.h"

class CPMusic : public IPTask
{
public:
    CPMusic();
    ~CPMusic() override;

    // Replaces the current music by a file of "Data\Music".
    void Play(const std::string& fileName, bool loop);
    const std::string& GetCurrentFile() const { return m_file; }

    void Update() override {}
    int32_t GetKind() const override { return 3; }
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPMusic"; }

private:
    std::string m_file;
    bool m_loop = false;
};

CPMusic* GetMusic();
