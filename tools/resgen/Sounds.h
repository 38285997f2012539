// Sound effects synthesized from the recipes in res/sound/effects.txt.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct SoundEffect {
    int id = 0;
    std::vector<uint8_t> samples;  // 8-bit unsigned, 8000 Hz mono
};

// Recipe format, one sound after another:
//   sound <id> <samples>
//   tone  at=<s> len=<s> hz=<f> [to=<f>] [shape=sine|square|pulse|triangle|saw] [duty=<0..1>]
//         [vol=<0..1>] [attack=<s>] [release=<s>] [vib=<hz>] [depth=<semitones>]
//   noise at=<s> len=<s> [vol] [attack] [release] [tone=<0..1> low-pass smoothing]
//         [to=<0..1> smoothing at the end]
//   end
// Every voice has a linear attack and an exponential-looking release; the whole sound fades in
// and out over 3 ms so that it starts and stops at the centre line without a click.
bool loadSoundRecipes(const std::string& path, int rate, std::vector<SoundEffect>& out, std::string& error);
