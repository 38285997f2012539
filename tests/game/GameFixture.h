// A headless game on the test resources, with helpers to reach play and to stage guests and glasses.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "TestResources.h"
#include "engine/NumberDisplay.h"
#include "game/BarGame.h"
#include "game/BarWorld.h"
#include "game/Bartender.h"
#include "game/Glass.h"
#include "game/Guest.h"
#include "gfx/ResourceTable.h"
#include "headless/HeadlessSession.h"
#include "platform/KeySource.h"

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        testres::Install();
        session = std::make_unique<HeadlessSession>();
        bar::playEffect = [this](int id) { effects.push_back(id); };
    }
    void TearDown() override
    {
        session.reset();
        installResources({});
    }

    BarGame& game() { return session->game(); }
    Bartender& bartender() { return *game().bartender(); }
    int32_t lives() { return game().livesDisplay->Get(); }
    int32_t score() { return game().scoreDisplay()->Get(); }
    int32_t level() { return game().levelCounter->Get(); }
    bool inPlay() { return game().GetCurrentStage() == &game().playStage; }

    // A press and release within one frame, before the next pass.
    void Tap(int key)
    {
        session->keys().press(key);
        session->keys().release(key);
    }
    void Pass(int n = 1)
    {
        for (int i = 0; i < n; ++i) session->RunPass();
    }
    // From a fresh session to the play screen of `startLevel`: the next pass runs its first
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
        bar::ClearBar();
        SeatGuest(3);
    }
    Guest* SeatGuest(int32_t index, int32_t look = 0)
    {
        auto* g = new Guest(&game().guestFrames, index, look);
        bar::AddToBar(bar::ActorKind::Guest, g, g->lane);
        return g;
    }
    Glass* PutGlass(int32_t lane, float x, bool empty = false)
    {
        auto* g = new Glass(&game().bartenderFrames, lane);
        g->SetPosition(x, g->y, 0);
        g->empty = empty;
        bar::AddToBar(bar::ActorKind::Glass, g, lane);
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
        for (SceneNode* n = bar::laneGlasses[lane].First(); n != nullptr; n = bar::laneGlasses[lane].Next())
            out.push_back(static_cast<Glass*>(n));
        return out;
    }
    int Count(int effect) { return int(std::count(effects.begin(), effects.end(), effect)); }

    std::unique_ptr<HeadlessSession> session;
    std::vector<int> effects;
};
