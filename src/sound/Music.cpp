#include "sound/Music.h"

namespace
{
CPMusic* g_music = nullptr;
}

CPMusic::CPMusic() { g_music = this; }

CPMusic::~CPMusic()
{
    if (g_music == this)
        g_music = nullptr;
}

void CPMusic::Play(const std::string& fileName, bool loop)
{
    m_file = fileName;
    m_loop = loop;
}

CPMusic* GetMusic() { return g_music; }
