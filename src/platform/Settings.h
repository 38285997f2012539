// Every setting the program stores: its name, its type and what it reads as when it is absent or
// cannot be read. The shell, the sound settings, the registration and the tests name a setting
// only through this table.
#pragma once
#include <cstdint>

struct Setting {
    enum class Type {
        Number,  // a 32-bit number
        Switch,  // 1 on, 0 off
        Text,    // Latin-1 text up to SettingsStore::kMaxStringBytes
        Bytes,   // raw bytes, read and written by their own user
    };
    const char* name;
    Type type;
    uint32_t absent;  // a number's or switch's value when absent or damaged
};

namespace Settings {

inline constexpr Setting kLanguage{"language", Setting::Type::Number, 0};  // 0 German, 1 English
inline constexpr Setting kTime{"time", Setting::Type::Number, 0};          // seconds played, all runs
inline constexpr Setting kZoom{"zoom", Setting::Type::Number, 0};          // 1 to 4; 0 fits the screen
inline constexpr Setting kFullScreen{"fullScreen", Setting::Type::Switch, 0};
inline constexpr Setting kFillScreen{"fillScreen", Setting::Type::Switch, 0};
inline constexpr Setting kAutoPause{"autoPause", Setting::Type::Switch, 1};
inline constexpr Setting kMusic{"music", Setting::Type::Switch, 1};
inline constexpr Setting kEffects{"effects", Setting::Type::Switch, 1};
inline constexpr Setting kMusicVolume{"musicVolume", Setting::Type::Number, 100};  // percent
inline constexpr Setting kEffectsVolume{"effectsVolume", Setting::Type::Number, 100};
inline constexpr Setting kLastLogin{"lastLogin", Setting::Type::Text, 0};
// The best games on this machine, one a line (app/BestScores.h), and the name given to the last.
inline constexpr Setting kBestScores{"bestScores", Setting::Type::Text, 0};
inline constexpr Setting kBestName{"bestName", Setting::Type::Text, 0};
// The recorded game of a registered score whose proof could not be sent yet.
inline constexpr Setting kPendingProof{"pendingProof", Setting::Type::Bytes, 0};

inline constexpr const Setting* kAll[] = {&kLanguage, &kTime,  &kZoom,        &kFullScreen,   &kFillScreen, &kAutoPause,
                                          &kMusic,    &kEffects, &kMusicVolume, &kEffectsVolume, &kLastLogin,
                                          &kBestScores, &kBestName, &kPendingProof};

}  // namespace Settings
