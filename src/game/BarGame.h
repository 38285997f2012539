// The bar game: its three screens (title, play, game over), the pictures and the song, the
// bartender and the counters, the seating of each level and the per-frame rules of play.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "audio/MidiPlayer.h"
#include "engine/CheckedCounter.h"
#include "engine/GameLoop.h"
#include "engine/Stage.h"
#include "game/BarWorld.h"
#include "gfx/FrameSet.h"

class Bartender;
class Image;
class MidiStream;
class NumberDisplay;
class SoundDevice;

// What the bar game is handed by whoever runs it.
struct BarServices {
    FrameContext frame;
    Image* screen = nullptr;         // the frame buffer every picture of the game is drawn into
    MidiStream* midi = nullptr;      // null: no music
    SoundDevice* sound = nullptr;    // null: no effects
    const bool* musicOn = nullptr;   // the shell's switches, read every frame; null: on
    const bool* effectsOn = nullptr;
    // SPACE or Enter on the title screen: the same start request as the menu's.
    std::function<void()> requestStart;
    // The best score on this machine, read whenever the title screen is drawn; null or 0: none,
    // and the title shows no plate for it.
    const int32_t* bestScore = nullptr;
};

class BarGame : public GameLoop {
public:
    static constexpr int32_t kStartLives = 3;
    static constexpr int32_t kWarningFreeze = 40;
    static constexpr int32_t kLevelDoneFreeze = 40;
    static constexpr int32_t kGameOverFreeze = 20;
    static constexpr uint32_t kGameOverFrames = 80;
    static constexpr int32_t kExtraLifeStep = 10000;
    static constexpr int32_t kLevelBonus = 100;

    // Loads pictures and song from the resources, builds the stages and starts a new game.
    explicit BarGame(const BarServices& services);
    ~BarGame() override;

    // Back to the title screen with 3 lives, score 0, level 1. The extra lives granted so far
    // are kept, so later games continue from the earlier thresholds.
    void NewGame();
    // Seats the guests of the current level and resets the bartender; nothing at 0 lives.
    void SetUpLevel();
    void ClearBar() { world.ClearBar(); }
    void AddToBar(bar::ActorKind kind, SceneNode* actor, int32_t lane) { world.AddToBar(kind, actor, lane); }
    void Update() override;
    // After a pause of `pausedMs`: the level's clock and the play stopwatch move on by the pause,
    // so the time bonus and the play time count only play, and the frame clock restarts.
    void ResumeAfterPause(uint32_t pausedMs);

    // The look (0 to 4) of each guest of `level`, in seating order; `looks` has room for `level`.
    static void DealLooks(int32_t level, int32_t* looks);

    // Declared in the order they rest on each other, so that each is gone before what it points
    // at: the art, the displays and the bartender drawn from it, the world whose actors point at
    // all of these, and the stages whose pictures and board hooks point at the art and the game.
    FrameSet bartenderFrames;             // 282: poses 0-4, glasses 5-8
    FrameSet digitFrames;                 // 280
    FrameSet guestFrames;                 // 283: five looks of three frames
    FrameSet overlayFrames;               // 246: 0 game over, 1 press space
    std::unique_ptr<Image> lifeIcon;      // 257
    std::unique_ptr<Image> barPicture;    // 256
    std::unique_ptr<Image> levelSign;     // 284: the sign that names a new level
    std::unique_ptr<Image> bestPlate;     // 289: the plate of the best score on the title screen

private:
    std::unique_ptr<Image> boardPicture_;  // the board cut from the bar picture; drawn over the bartender
    std::unique_ptr<NumberDisplay> scoreDisplay_;
    std::unique_ptr<NumberDisplay> boardScore_;
    std::unique_ptr<NumberDisplay> boardLevel_;
    std::unique_ptr<NumberDisplay> signLevel_;
    std::unique_ptr<NumberDisplay> bestDigits_;
    std::unique_ptr<Bartender> bartender_;

public:
    std::unique_ptr<NumberDisplay> levelCounter;  // the level number, on the board during play
    std::unique_ptr<NumberDisplay> livesDisplay;  // one mug per life, at most 6
    BarWorld world;  // the bar's lists and what its actors share; each actor is handed it
    Stage titleStage;
    Stage playStage;
    Stage gameOverStage;
    MidiPlayer music;
    CheckedCounter extraLifeCount;

    Bartender* bartender() const { return bartender_.get(); }
    NumberDisplay* scoreDisplay() const { return scoreDisplay_.get(); }

    // What the board shows on the title and game-over screens: the score and level of the last
    // game, from its end until the next game starts; nothing before the first game.
    bool boardShown() const { return boardShown_; }
    int32_t boardScore() const;
    int32_t boardLevel() const;
    // Games that have ended in a game over since the game was made.
    uint32_t gamesOver() const { return gamesOver_; }

    // What the warning that holds the game names, for as long as it holds it; None otherwise.
    bar::Fault warningFault() const;

    // Frozen frames of a cleared level that also show the sign naming the next level (the last
    // ones of the cheering freeze).
    static constexpr int32_t kLevelSignFrames = 24;

private:
    void PlayFrame();
    void GameOverFrame();
    void DrawBar();
    void DrawPicture(const Image& picture, int x, int y);
    void DrawIdleBoard();
    void DrawLevelSign();
    void DrawBestPlate();
    void KeepBoard();

    SoundDevice* sound_;
    const bool* musicOn_;
    const bool* effectsOn_;
    std::function<void()> requestStart_;
    Image* screen_;
    bool boardShown_ = false;
    bool gameRunning_ = false;  // a game was started and has not been kept on the board yet
    uint32_t gamesOver_ = 0;
    const int32_t* bestScore_;
};
