// makesounds: synthesises the demo's sound effects as WAVE files and three
// short music tracks as Ogg Vorbis, all written with libsndfile, plus the
// sound table that names the effects.
//   makesounds DATA_FOLDER
// writes DATA_FOLDER/Sounds/*.wav, DATA_FOLDER/Sounds/Sounds.dat and
// DATA_FOLDER/Music/*.ogg. The same run always makes the same files.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio/SoundFileEncoder.h"
#include "platform/system/FileIO.h"

namespace
{
constexpr int kEffectRate = 22050;
constexpr int kMusicRate = 22050;
// The car raises its engine's pitch with its speed by playing the loop
// faster, up to ten times at top speed; a low rate keeps that within what
// the sound device plays.
constexpr int kEngineRate = 8000;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = kTwoPi / 2.0;

// The same noise on every run.
class Noise
{
public:
    float Next()
    {
        m_state = m_state * 1103515245u + 12345u;
        return float((m_state >> 9) & 0x7FFF) / 16383.5f - 1.0f;
    }

private:
    uint32_t m_state = 0x2545F491u;
};

using Samples = std::vector<float>;

// seconds of mono samples from a function of the time in seconds.
Samples Make(double seconds, const std::function<float(double)>& at, int rate = kEffectRate)
{
    Samples out(size_t(seconds * rate));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = at(double(i) / rate);
    return out;
}

// Short fades at both ends so nothing clicks (not for loops).
void Fade(Samples& s, double seconds = 0.005)
{
    const size_t n = std::min(s.size() / 2, size_t(seconds * kEffectRate));
    for (size_t i = 0; i < n; ++i) {
        const float g = float(i) / float(n);
        s[i] *= g;
        s[s.size() - 1 - i] *= g;
    }
}

// The engine: a 55 Hz pulse with a few harmonics, exactly 55 cycles in one
// second, so it loops without a seam.
Samples Engine()
{
    return Make(
        1.0,
        [](double t) {
            const double phase = kTwoPi * 55.0 * t;
            const double wobble = 1.0 + 0.15 * std::sin(kTwoPi * 5.0 * t);
            return float(0.35 * std::sin(phase) * wobble + 0.2 * std::sin(2 * phase) +
                         0.1 * std::sin(3 * phase + 0.5) + 0.05 * std::sin(5 * phase));
        },
        kEngineRate);
}

Samples Crash()
{
    Noise noise;
    float low = 0.0f;
    Samples s = Make(0.7, [&](double t) {
        low += 0.25f * (noise.Next() - low);  // darker noise
        const double decay = std::exp(-6.0 * t);
        return float(decay * (0.7 * low + 0.3 * std::sin(kTwoPi * 70.0 * t)));
    });
    Fade(s, 0.002);
    return s;
}

Samples Skid()
{
    Noise noise;
    Samples s = Make(0.8, [&](double t) {
        const double squeal = std::sin(kTwoPi * (900.0 + 60.0 * std::sin(kTwoPi * 7.0 * t)) * t);
        return float(0.3 * squeal + 0.1 * noise.Next());
    });
    Fade(s, 0.05);
    return s;
}

Samples Brake()
{
    Noise noise;
    Samples s = Make(0.4, [&](double t) { return float(0.35 * noise.Next() * std::exp(-4.0 * t)); });
    Fade(s);
    return s;
}

// Three rising notes.
Samples Pickup()
{
    Samples s = Make(0.3, [](double t) {
        const double hz = t < 0.1 ? 660.0 : t < 0.2 ? 880.0 : 1320.0;
        return float(0.4 * std::sin(kTwoPi * hz * t) * std::exp(-3.0 * std::fmod(t, 0.1)));
    });
    Fade(s);
    return s;
}

Samples Click()
{
    Samples s = Make(0.03, [](double t) { return float(0.6 * std::sin(kTwoPi * 2000.0 * t) * std::exp(-200.0 * t)); });
    Fade(s, 0.001);
    return s;
}

Samples Gun()
{
    Noise noise;
    Samples s = Make(0.15, [&](double t) {
        return float(std::exp(-30.0 * t) * (0.6 * noise.Next() + 0.3 * std::sin(kTwoPi * 150.0 * t)));
    });
    Fade(s, 0.001);
    return s;
}

Samples Rocket()
{
    Noise noise;
    float low = 0.0f;
    Samples s = Make(0.6, [&](double t) {
        low += 0.08f * (noise.Next() - low);
        return float(2.0 * low * std::min(1.0, 8.0 * t) * std::exp(-2.5 * t));
    });
    Fade(s);
    return s;
}

Samples Laser()
{
    Samples s = Make(0.25, [](double t) {
        const double hz = 2400.0 - 7000.0 * t;  // falls as it goes
        return float(0.35 * std::sin(kTwoPi * hz * t) * std::exp(-4.0 * t));
    });
    Fade(s);
    return s;
}

// A tone gliding from one pitch to another, with an attack and a decay.
Samples Glide(double seconds, double fromHz, double toHz, double decay, double level = 0.4)
{
    double phase = 0.0;
    Samples s = Make(seconds, [&](double t) {
        const double hz = fromHz + (toHz - fromHz) * t / seconds;
        phase += kTwoPi * hz / kEffectRate;
        return float(level * (std::sin(phase) + 0.3 * std::sin(2.0 * phase)) * std::min(1.0, 200.0 * t) *
                     std::exp(-decay * t));
    });
    Fade(s);
    return s;
}

// Notes one after the other, each of the given length.
Samples Notes(const std::vector<double>& hz, double each)
{
    Samples s = Make(each * double(hz.size()), [&](double t) {
        const size_t i = std::min(hz.size() - 1, size_t(t / each));
        const double local = t - double(i) * each;
        return float(0.35 * std::sin(kTwoPi * hz[i] * t) * std::exp(-5.0 * local));
    });
    Fade(s);
    return s;
}

// A burst of noise through a simple low-pass: higher smooth, darker noise.
Samples Burst(double seconds, float smooth, double decay, double level, double toneHz = 0.0)
{
    Noise noise;
    float low = 0.0f;
    Samples s = Make(seconds, [&](double t) {
        low += smooth * (noise.Next() - low);
        const double tone = toneHz > 0.0 ? 0.3 * std::sin(kTwoPi * toneHz * t) : 0.0;
        return float(level * std::exp(-decay * t) * (low + tone));
    });
    Fade(s, 0.002);
    return s;
}

Samples Chik() // the repair: three ratchet clicks and a chime
{
    Samples s = Make(0.45, [](double t) {
        const double click = std::fmod(t, 0.08);
        const double tick = t < 0.24 ? std::sin(kTwoPi * 2600.0 * t) * std::exp(-120.0 * click) : 0.0;
        const double chime = t >= 0.24 ? std::sin(kTwoPi * 1760.0 * t) * std::exp(-8.0 * (t - 0.24)) : 0.0;
        return float(0.5 * tick + 0.35 * chime);
    });
    Fade(s);
    return s;
}
Samples BonusFast() { return Glide(0.5, 300.0, 1400.0, 3.0); }
Samples BonusSlow() { return Glide(0.6, 900.0, 180.0, 3.0); }
Samples BonusPlus() { return Notes({784.0, 1175.0}, 0.14); }
Samples BonusMinus() { return Notes({880.0, 440.0}, 0.14); }
Samples EnterGloom() // a low drone that swells and a dark whoosh
{
    Noise noise;
    float low = 0.0f;
    Samples s = Make(1.2, [&](double t) {
        low += 0.03f * (noise.Next() - low);
        const double swell = std::sin(kPi * t / 1.2);
        return float(swell * (0.3 * std::sin(kTwoPi * 55.0 * t) + 0.2 * std::sin(kTwoPi * 82.5 * t) + 3.0 * low));
    });
    Fade(s, 0.02);
    return s;
}
Samples Hit1() { return Burst(0.25, 0.6f, 18.0, 0.6, 1200.0); } // metal
Samples Hit2() { return Burst(0.3, 0.1f, 12.0, 1.2, 90.0); }    // a thud
Samples MachineGun() { return Burst(0.09, 0.5f, 45.0, 0.8, 220.0); }
Samples HeavyGun() { return Burst(0.14, 0.3f, 30.0, 1.0, 110.0); }
Samples Shotgun() { return Burst(0.35, 0.25f, 10.0, 1.0, 70.0); }
Samples Plasma() { return Glide(0.35, 1800.0, 300.0, 6.0, 0.35); }
Samples Gauss() // a rising whine and a crack
{
    Noise noise;
    double phase = 0.0;
    Samples s = Make(0.5, [&](double t) {
        phase += kTwoPi * (400.0 + 5000.0 * t) / kEffectRate;
        const double whine = t < 0.35 ? 0.25 * std::sin(phase) * t / 0.35 : 0.0;
        const double crack = t >= 0.35 ? 0.8 * noise.Next() * std::exp(-40.0 * (t - 0.35)) : 0.0;
        return float(whine + crack);
    });
    Fade(s);
    return s;
}
Samples Flame() { return Burst(0.6, 0.05f, 1.5, 2.5); }
Samples SmallRocket() { return Burst(0.4, 0.15f, 5.0, 1.2); }
Samples Explosion() { return Burst(1.2, 0.04f, 3.0, 3.0, 45.0); }
Samples MenuMove() { return Notes({1320.0}, 0.05); }
Samples MenuSelect() { return Notes({990.0, 1480.0}, 0.06); }
Samples MenuBack() { return Notes({990.0, 660.0}, 0.06); }
Samples CountBeep() { return Notes({880.0}, 0.25); }
Samples StartHorn() { return Glide(0.8, 660.0, 660.0, 1.5, 0.45); }

// A music track: a bass line and a chord pad over the bars given as root
// notes (semitones above A2), two beats a bar at the tempo, stereo.
Samples Music(const std::vector<int>& roots, double beatsPerMinute, double detune)
{
    const double beat = 60.0 / beatsPerMinute;
    const double bar = 2.0 * beat;
    const size_t frames = size_t(roots.size() * bar * kMusicRate);
    Samples out(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / kMusicRate;
        const size_t barIndex = std::min(roots.size() - 1, size_t(t / bar));
        const double inBar = t - double(barIndex) * bar;
        const double root = 110.0 * std::pow(2.0, roots[barIndex] / 12.0);
        const double inBeat = std::fmod(t, beat);
        const double bass = 0.3 * std::sin(kTwoPi * root * t) * std::exp(-3.0 * inBeat);
        double pad = 0.0;
        for (int interval : {12, 16, 19})
            pad += std::sin(kTwoPi * root * std::pow(2.0, interval / 12.0) * t);
        const double swell = std::min(1.0, inBar * 4.0) * std::min(1.0, (bar - inBar) * 8.0);
        const double left = bass + 0.08 * pad * swell;
        const double right = bass + 0.08 * swell *
                                        (pad + 0.5 * std::sin(kTwoPi * root * (2.0 + detune) * t));
        out[2 * i] = float(left);
        out[2 * i + 1] = float(right);
    }
    // Fade the ends.
    const size_t n = size_t(0.02 * kMusicRate);
    for (size_t i = 0; i < n; ++i) {
        const float g = float(i) / float(n);
        for (int c = 0; c < 2; ++c) {
            out[2 * i + size_t(c)] *= g;
            out[2 * (frames - 1 - i) + size_t(c)] *= g;
        }
    }
    return out;
}

bool Write(const std::filesystem::path& path, SoundFileType type, int channels, int rate, const Samples& samples)
{
    std::vector<uint8_t> file;
    std::string error;
    const size_t frames = samples.size() / size_t(channels);
    if (FAILED(EncodeSoundFile(type, channels, rate, samples.data(), frames, &file, &error)) ||
        FAILED(WriteFileAtomically(path.string(), file.data(), file.size(), &error))) {
        std::fprintf(stderr, "makesounds: %s: %s\n", path.string().c_str(), error.c_str());
        return false;
    }
    return true;
}

struct Effect
{
    const char* name;  // in the sound table
    const char* file;
    const char* mode;
    Samples (*make)();
    int rate = kEffectRate;
};

// The car's own four (the engine, the crash, the skid and the brake) keep
// the file names cars ask for.
// The pick-ups' sounds keep the names the race asks for; the weapons' files
// are named by the shots in shots.txt.
const Effect kEffects[] = {
    {"engine", "main.wav", "3d", Engine, kEngineRate}, {"crash", "slam.wav", "3d", Crash},
    {"skid", "vizg.wav", "3d", Skid},         {"brake", "stop.wav", "3d", Brake},
    {"pickup", "pickup.wav", "2d", Pickup},   {"click", "click.wav", "2d", Click},
    {"gun", "shot_gun.wav", "3d", Gun},       {"rocket", "shot_rocket.wav", "3d", Rocket},
    {"laser", "shot_laser.wav", "3d", Laser},
    {"chik", "chik.wav", "3d", Chik},                     {"bonus_fast", "bonus_fast.wav", "3d", BonusFast},
    {"bonus_slow", "bonus_slow.wav", "3d", BonusSlow},    {"bonus_plus", "bonus_plus.wav", "3d", BonusPlus},
    {"bonus_minus", "bonus_minus.wav", "3d", BonusMinus}, {"enter_sumrak", "enter_sumrak.wav", "3d", EnterGloom},
    {"hit1", "hit1.wav", "3d", Hit1},                     {"hit2", "hit2.wav", "3d", Hit2},
    {"mgun", "shot_mgun.wav", "3d", MachineGun},          {"hmgun", "shot_hmgun.wav", "3d", HeavyGun},
    {"shotgun", "shot_shotgun.wav", "3d", Shotgun},       {"plasma", "shot_plasma.wav", "3d", Plasma},
    {"gauss", "shot_gauss.wav", "3d", Gauss},             {"flame", "shot_flame.wav", "3d", Flame},
    {"srocket", "shot_srocket.wav", "3d", SmallRocket},   {"explosion", "explosion.wav", "3d", Explosion},
    {"menu_move", "menu_move.wav", "2d", MenuMove},       {"menu_select", "menu_select.wav", "2d", MenuSelect},
    {"menu_back", "menu_back.wav", "2d", MenuBack},       {"count", "count.wav", "2d", CountBeep},
    {"start", "start.wav", "2d", StartHorn},
};
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: makesounds DATA_FOLDER\n");
        return 2;
    }
    const std::filesystem::path data = argv[1];
    const std::filesystem::path sounds = data / "Sounds", music = data / "Music";
    std::error_code ec;
    std::filesystem::create_directories(sounds, ec);
    std::filesystem::create_directories(music, ec);

    bool ok = true;
    std::string table = "// The demo's sound effects: name; file of Data\\Sounds; 3d or 2d\r\n";
    for (const Effect& effect : kEffects) {
        ok &= Write(sounds / effect.file, SoundFileType::Wav16, 1, effect.rate, effect.make());
        table += std::string(effect.name) + "; " + effect.file + "; " + effect.mode + "\r\n";
    }
    ok &= SUCCEEDED(WriteFileAtomically((sounds / "Sounds.dat").string(), table.data(), table.size()));
    // Two short tracks: the menu's calm one and the race's quicker one.
    ok &= Write(music / "menu.ogg", SoundFileType::OggVorbis, 2, kMusicRate,
                Music({0, 5, 3, 7, 0, 5, 8, 7}, 84.0, 0.01));
    ok &= Write(music / "race.ogg", SoundFileType::OggVorbis, 2, kMusicRate,
                Music({0, 0, 3, 5, 7, 7, 5, 3, 0, 0, 10, 7}, 132.0, 0.02));
    // The second level's darker, quicker track.
    ok &= Write(music / "race2.ogg", SoundFileType::OggVorbis, 2, kMusicRate,
                Music({0, 0, 1, 1, 5, 5, 3, 1, 0, 0, 8, 7}, 144.0, 0.03));
    if (!ok)
        return 1;
    std::printf("makesounds: %zu effects, Sounds.dat and 3 music tracks in %s\n", std::size(kEffects),
                data.string().c_str());
    return 0;
}
