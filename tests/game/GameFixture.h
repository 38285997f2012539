// The bar game alone on the test resources and fakes (no shell, no window), with helpers to reach
// play and to stage guests and glasses.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "audio/SoundDevice.h"
#include "engine/InputDevice.h"
#include "engine/NumberDisplay.h"
#include "game/BarGame.h"
#include "game/BarWorld.h"
#include "game/Bartender.h"
#include "game/Glass.h"
#include "game/Guest.h"
#include "gfx/ScreenImage.h"
#include "platform/Clock.h"
#include "platform/KeySource.h"
#include "platform/null/LatchedKeySource.h"
#include "platform/null/ManualClock.h"
#include "res/ResourceTable.h"
#include "support/TestResources.h"

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        testres::Install(extraResources);
        screen.resize(420, 300);
        BarServices services;
        services.midi = midi;
        services.screen = &screen;
        services.frame.clock = &clock;
        services.frame.keyboard = &keyboard;
        services.frame.pointer = &pointer;
        services.sound = &sound;
        services.musicOn = &musicOn;
        services.effectsOn = &effectsOn;
        // The start command as the shell carries it out.
        services.requestStart = [this] {
            game_->requestStart();
        };
        game_ = std::make_unique<BarGame>(services);
        world().playEffect = [this](int id) { effects.push_back(id); };
    }
    void TearDown() override
    {
        game_.reset();
        installResources({});
    }

    BarGame& game() { return *game_; }
    BarWorld& world() { return game_->world; }
    Bartender& bartender() { return *game().bartender(); }
    int32_t lives() { return game().livesDisplay->Get(); }
    int32_t score() { return game().scoreDisplay()->Get(); }
    int32_t level() { return game().levelCounter->Get(); }
    bool inPlay() { return game().GetCurrentStage() == &game().playStage; }

    // A press and release within one frame, before the next pass.
    void Tap(int key)
    {
        keys.press(key);
        keys.release(key);
    }
    void Pass(int n = 1)
    {
        for (int i = 0; i < n; ++i) game_->Tick();
    }
    // From a fresh game to the play screen of `startLevel`: the next pass runs its first
    // play frame.
    void StartPlay(int32_t startLevel = 1)
    {
        Pass();  // frame 0: the title becomes current
        Tap(Key::Space);
        Pass();  // the start command
        Pass();  // level set up, play screen asked for
        Pass();  // play screen current, still frozen from its construction
        ASSERT_TRUE(inPlay());
        if (startLevel != 1) {
            game().levelCounter->Set(startLevel);
            game().SetUpLevel();
        }
    }
    // An empty bar with one guest in lane 3 at its door, so that the bar never counts as cleared
    // and nothing happens in lanes 0 to 2 for hundreds of frames.
    void EmptyBarWithBystander()
    {
        world().ClearBar();
        SeatGuest(3);
    }
    Guest* SeatGuest(int32_t index, int32_t look = 0)
    {
        auto* g = new Guest(world(), &game().guestFrames, index, look);
        world().AddToBar(bar::ActorKind::Guest, g, g->lane);
        return g;
    }
    Glass* PutGlass(int32_t lane, float x, bool empty = false)
    {
        auto* g = new Glass(world(), &game().bartenderFrames, lane);
        g->SetPosition(x, g->y, 0);
        g->empty = empty;
        world().AddToBar(bar::ActorKind::Glass, g, lane);
        return g;
    }
    bool Contains(SceneList& list, SceneNode* node)
    {
        for (SceneNode* n = list.First(); n != nullptr; n = list.Next())
            if (n == node) return true;
        return false;
    }
    std::vector<Glass*> GlassesIn(int lane)
    {
        std::vector<Glass*> out;
        for (SceneNode* n = world().laneGlasses[lane].First(); n != nullptr; n = world().laneGlasses[lane].Next())
            out.push_back(static_cast<Glass*>(n));
        return out;
    }
    int Count(int effect) { return int(std::count(effects.begin(), effects.end(), effect)); }

    ScreenImage screen;  // what the game's nodes draw into
    ManualClock clock;
    LatchedKeySource keys;
    KeyboardInput keyboard{&keys};
    PointerInput pointer;
    SoundDevice sound{nullptr};
    bool musicOn = true;
    bool effectsOn = true;
    // Set before SetUp by a fixture that needs them: resources beside the test pictures (the
    // song, say) and the MIDI stream the game's player drives.
    std::vector<ResourceEntry> extraResources;
    MidiStream* midi = nullptr;
    std::unique_ptr<BarGame> game_;
    std::vector<int> effects;
};
