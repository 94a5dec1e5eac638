// The Ovra library's double for the sound tests: drivers and capabilities
// set by the test, sounds whose lock wraps, channels that move on by an
// injected clock, a channel limit, a log of calls, and a check that no two
// calls overlap.
#pragma once
#include "Ovra/src/ovra.h"
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace ovratest {

struct Driver {
    std::string name;
    uint32_t caps;
    int minRate;
    int maxRate;
    int speakerMode;
};

struct Sound {
    std::vector<uint8_t> data;
    uint32_t mode = 0;
    OvraCreateSoundInfo info{};
    bool released = false;
};

struct Channel {
    Sound * sound = nullptr;
    bool paused = true;
    bool stopped = false;
    int loopCount = 0;
    unsigned startMs = 0;
    unsigned endMs = 0; // after StopLooping: the end of the current pass
    float volume = 1.0f;
    float pan = 0.0f;
    float frequency = 0.0f;
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
    OvraVector position{};
};

struct State {
    std::vector<Driver> drivers;
    bool failCreate = false;
    bool failSoftwareChannels = false;
    bool failInit = false;
    int hardware2d = 32;
    int hardware3d = 16;
    unsigned channelLimit = 64;
    unsigned nowMs = 0;
    bool systemLive = false;
    std::vector<std::string> calls;
    std::vector<Sound *> sounds;
    std::vector<Channel> channels;
    std::atomic<int> inside{ 0 };
    std::atomic<bool> overlapped{ false };
    // Spins inside every call, to let overlapping calls meet.
    unsigned spin = 0;
};

// Reset between tests; frees the sounds.
State & Double ();
void Reset ();
Channel * ChannelOf (OvraChannelHandle handle);
unsigned LiveSounds ();
bool Logged (const std::string & call);

} // namespace ovratest
