// The bar game's construction, level set-up and the per-frame flow of its three screens.
#include "game/BarGame.h"

#include <functional>
#include <utility>
#include <vector>

#include "audio/SoundDevice.h"
#include "engine/ImageNode.h"
#include "engine/InputDevice.h"
#include "engine/NumberDisplay.h"
#include "game/Bartender.h"
#include "game/Guest.h"
#include "gfx/Image.h"
#include "platform/Clock.h"
#include "platform/PassTimes.h"
#include "res/ByteReader.h"

namespace {
constexpr int kPaletteBitmap = 139;
constexpr int kOverlayImages = 246;
constexpr int kBarPicture = 256;
constexpr int kLifeIcon = 257;
constexpr int kDigitImages = 280;
constexpr int kBartenderImages = 282;
constexpr int kGuestImages = 283;
constexpr int kLevelSignImage = 284;
constexpr int kBestPlateImage = 289;
constexpr int kSong = 239;

constexpr int kOverlayGameOver = 0;
constexpr int kOverlayPressSpace = 1;
constexpr int32_t kMaxLifeIcons = 6;

// Where the art puts the board and the sign (the generator draws to the same numbers): the
// board's top-left corner, the centre of the level column, the digits' row; the sign's corner and
// the centre and top of the digits on its slate.
constexpr int32_t kBoardX = 246, kBoardY = 254;
constexpr int32_t kLevelX = 273, kDigitsY = 284, kScoreX = 350;
constexpr int32_t kSignX = 104, kSignY = 6, kSignDigitsCX = 106, kSignDigitsY = 35;
constexpr int32_t kBestX = 135, kBestY = 142, kBestDigitsCX = 96, kBestDigitsY = 8;

// Draws `draw` when its stage draws its nodes: the board's numbers on the idle screens.
class DrawHook : public SceneNode {
public:
    explicit DrawHook(std::function<void()> draw) : draw_(std::move(draw))
    {
        kind = KindOther;
        SetPosition(0.0f, 0.0f, 100.0f);  // in front of the pictures at depth 200
    }
    void Draw() override
    {
        if (draw_) draw_();
    }

private:
    std::function<void()> draw_;
};

std::unique_ptr<Image> CutOut(const Image& from, int32_t x0, int32_t y0)
{
    auto part = std::make_unique<Image>();
    if (from.pixels == nullptr || x0 >= from.width || y0 >= from.height) {
        part->resize(0, 0);
        return part;
    }
    part->resize(from.width - x0, from.height - y0);
    for (int32_t y = 0; y < part->height; ++y)
        for (int32_t x = 0; x < part->width; ++x)
            part->pixels[size_t(y) * size_t(part->width) + size_t(x)] = from.pixelAt(x0 + x, y0 + y);
    part->updateTransparency();
    return part;
}

std::unique_ptr<NumberDisplay> Digits(FrameSet* digits, int32_t x, int32_t y, int32_t align)
{
    auto d = std::make_unique<NumberDisplay>(digits);
    d->spacing = 1;
    d->align = align;
    d->SetXY(float(x), float(y));
    return d;
}

// The game's linear congruential generator: 32-bit state, results are bits 16 to 30.
class LevelRandom {
public:
    explicit LevelRandom(uint32_t seed) : state_(seed) {}
    int32_t Next()
    {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int32_t>((state_ >> 16) & 0x7FFFu);
    }

private:
    uint32_t state_;
};
}  // namespace

BarGame::BarGame(const BarServices& s)
    : GameLoop(s.frame), music(s.midi), sound_(s.sound), musicOn_(s.musicOn), effectsOn_(s.effectsOn),
      requestStart_(s.requestStart), screen_(s.screen), bestScore_(s.bestScore)
{
    titleStage.palette.loadFromBitmap(kPaletteBitmap);
    playStage.palette.loadFromBitmap(kPaletteBitmap);
    gameOverStage.palette.loadFromBitmap(kPaletteBitmap);

    world.ClearBar();
    world.screen = screen_;

    barPicture = std::make_unique<Image>(kBarPicture);
    boardPicture_ = CutOut(*barPicture, kBoardX, kBoardY);
    levelSign = std::make_unique<Image>(kLevelSignImage);
    bestPlate = std::make_unique<Image>(kBestPlateImage);
    overlayFrames.load(kOverlayImages);
    lifeIcon = std::make_unique<Image>(kLifeIcon);
    bartenderFrames.load(kBartenderImages);
    digitFrames.load(kDigitImages);
    guestFrames.load(kGuestImages);

    {
        ByteReader song;
        if (song.open(kSong)) music.Load(song.current(), static_cast<size_t>(song.size()));
    }

    bartender_ = std::make_unique<Bartender>(world, &bartenderFrames);
    bartender_->device = frame_.keyboard;

    scoreDisplay_ = std::make_unique<NumberDisplay>(&digitFrames);
    scoreDisplay_->spacing = 1;
    scoreDisplay_->align = NumberDisplay::AlignLeft;
    scoreDisplay_->SetXY(kScoreX, kDigitsY);
    levelCounter = Digits(&digitFrames, kLevelX, kDigitsY, NumberDisplay::AlignCentre);
    levelCounter->Set(1);
    boardScore_ = Digits(&digitFrames, kScoreX, kDigitsY, NumberDisplay::AlignLeft);
    boardLevel_ = Digits(&digitFrames, kLevelX, kDigitsY, NumberDisplay::AlignCentre);
    signLevel_ = Digits(&digitFrames, kSignX + kSignDigitsCX, kSignY + kSignDigitsY, NumberDisplay::AlignCentre);
    bestDigits_ = Digits(&digitFrames, kBestX + kBestDigitsCX, kBestY + kBestDigitsY, NumberDisplay::AlignCentre);
    livesDisplay = std::make_unique<NumberDisplay>(lifeIcon.get(), kMaxLifeIcons);
    livesDisplay->spacing = 3;
    livesDisplay->align = NumberDisplay::AlignLeft;
    livesDisplay->SetXY(350, 264);
    livesDisplay->Set(kStartLives);
    extraLifeCount.Set(0);
    for (NumberDisplay* display : {scoreDisplay_.get(), levelCounter.get(), boardScore_.get(), boardLevel_.get(),
                                   signLevel_.get(), bestDigits_.get(), livesDisplay.get()})
        display->target = screen_;

    world.bartender = bartender_.get();
    world.scoreDisplay = scoreDisplay_.get();
    SoundDevice* sound = sound_;
    if (sound != nullptr)
        world.playEffect = [sound](int waveId) { sound->PlayEffect(waveId); };
    else
        world.playEffect = nullptr;

    auto picture = [this](Stage& stage, Image* image) { stage.Make<ImageNode>(image)->target = screen_; };
    // Equal depth: the node added later lies behind, so the caption is over the bar.
    picture(titleStage, overlayFrames.frame(kOverlayPressSpace));
    picture(titleStage, barPicture.get());
    picture(gameOverStage, overlayFrames.frame(kOverlayGameOver));
    picture(gameOverStage, barPicture.get());
    titleStage.Make<DrawHook>([this] {
        DrawIdleBoard();
        DrawBestPlate();
    });
    gameOverStage.Make<DrawHook>([this] { DrawIdleBoard(); });

    NewGame();
}

// Everything goes by ownership, in the reverse order of the members.
BarGame::~BarGame() = default;

int32_t BarGame::boardScore() const { return boardScore_->Get(); }
int32_t BarGame::boardLevel() const { return boardLevel_->Get(); }

void BarGame::KeepBoard()
{
    boardScore_->Set(scoreDisplay_->Get());
    boardLevel_->Set(levelCounter->Get());
    boardShown_ = true;
    gameRunning_ = false;
}

void BarGame::NewGame()
{
    if (gameRunning_) KeepBoard();  // a game left unfinished still shows what it reached
    ResetForNewGame();
    SetNextStage(&titleStage);
    livesDisplay->Set(kStartLives);
    scoreDisplay_->Set(0);
    levelCounter->Set(1);
}

void BarGame::DealLooks(int32_t level, int32_t* looks)
{
    LevelRandom random(static_cast<uint32_t>(level) + 23763u);
    const bool specialLevel = level == 9 || level == 15;
    for (int32_t i = 0; i < level; ++i) {
        if (specialLevel)
            looks[i] = (i % 3 == 0) ? i % 4 : 4;
        else
            looks[i] = random.Next() % 4;
    }
}

void BarGame::SetUpLevel()
{
    if (livesDisplay->Get() <= 0) return;
    playStage.Reset();
    world.levelStartTime.Set(static_cast<int32_t>(frameTime()));
    world.ClearBar();

    const int32_t n = levelCounter->Get();
    if (n > 0) {
        std::vector<int32_t> looks(static_cast<size_t>(n));
        DealLooks(n, looks.data());
        for (int32_t i = 0; i < n; ++i)
            world.MakeOnBar<Guest>(bar::ActorKind::Guest, i % bar::kLanes, world, &guestFrames, i, looks[size_t(i)]);
    }
    bartender_->ResetForLevel();
}

void BarGame::Update()
{
    world.frameTime = frameTime();
    playClockRunning_ = GetCurrentStage() == &playStage;

    if (musicOn_ == nullptr || *musicOn_)
        music.Play();
    else
        music.Stop();
    passTimes::mark("tick:music");
    if (sound_ != nullptr) sound_->muted = (effectsOn_ == nullptr || *effectsOn_) ? 0 : 1;

    Stage* current = GetCurrentStage();
    // The sign of the next level is drawn into the frozen picture of a cleared level; nothing
    // moves and no rule runs.
    if (current == &playStage && current->frozen && bartender_->levelDone &&
        playStage.freezeCount < kLevelSignFrames)
        DrawLevelSign();
    if (current == nullptr || current->frozen) return;

    startAllowed_ = false;

    if (current == &titleStage) {
        startAllowed_ = true;
        const InputDevice* keys = frame_.keyboard;
        if (keys != nullptr && (keys->button1Pressed || keys->button2Pressed)) {
            // The start goes through the shell, as the menu's start does.
            if (requestStart_) requestStart_();
            return;
        }
        if (startRequested_) {
            startRequested_ = false;
            idle_ = false;
            gameRunning_ = true;
            SetUpLevel();
            SetNextStage(&playStage);
        }
    } else if (current == &playStage) {
        PlayFrame();
    } else if (current == &gameOverStage) {
        GameOverFrame();
    }
}

void BarGame::PlayFrame()
{
    Bartender& b = *bartender_;
    world.warningThisFrame = false;
    b.Move();
    world.allActors.MoveAll();
    world.allActors.CheckAll();
    world.allActors.RemoveDead();
    b.Check();

    // Warning freeze. The freeze blocks every later rule of this frame.
    if (b.warningPending) {
        b.warningPending = false;
        playStage.Freeze(kWarningFreeze);
        world.warningThisFrame = true;
    }
    // Lives: the first frame after the freeze takes a life and replays the level; a warning
    // that finds no life left ends the game.
    if (!playStage.frozen && b.warned) {
        if (livesDisplay->Get() == 0) {
            playStage.Freeze(kGameOverFreeze);
            gameOverStage.setFrameCount(0);
            SetNextStage(&gameOverStage);
            idle_ = true;
            KeepBoard();
            ++gamesOver_;
        } else {
            livesDisplay->Add(-1);
            world.ClearBar();
            if (livesDisplay->Get() > 0) {
                SetUpLevel();
                b.ResetForLevel();
            }
        }
    }

    world.allActors.RemoveDead();
    for (int lane = 0; lane < bar::kLanes; ++lane) {
        world.waitingGuests[lane].RemoveDead();
        world.drinkingGuests[lane].RemoveDead();
        world.laneGlasses[lane].RemoveDead();
    }

    // Level advance after the cheering freeze.
    if (!playStage.frozen && b.levelDone) {
        levelCounter->Add(1);
        SetUpLevel();
    }
    // Bar cleared: every guest gone and every glass caught. Not a win with no life left.
    if (!playStage.frozen && world.allActors.Count() == 0 && livesDisplay->Get() != 0) {
        world.PlayEffect(bar::kSoundLevelCleared);
        world.ClearBar();
        scoreDisplay_->Add(kLevelBonus);
        b.levelDone = true;
        b.Check();
        playStage.Freeze(kLevelDoneFreeze);
    }
    // Extra life, at most one per frame.
    if ((extraLifeCount.Get() + 1) * kExtraLifeStep < scoreDisplay_->Get()) {
        extraLifeCount.Add(1);
        livesDisplay->Add(1);
    }

    DrawBar();
}

void BarGame::DrawPicture(const Image& picture, int x, int y)
{
    if (screen_ != nullptr && screen_ != &picture) screen_->blit(picture, x, y);
}

void BarGame::DrawBar()
{
    DrawPicture(*barPicture, 0, 0);
    for (int lane = 0; lane < bar::kLanes; ++lane) {
        world.drinkingGuests[lane].DrawAll();
        world.waitingGuests[lane].DrawAll();
        world.laneGlasses[lane].DrawAll();
    }
    bartender_->Draw();
    // The board stands in front of the bartender: in the bottom lane his shoes are behind it.
    DrawPicture(*boardPicture_, kBoardX, kBoardY);
    scoreDisplay_->Draw();
    livesDisplay->Draw();
    levelCounter->Draw();
}

void BarGame::DrawIdleBoard()
{
    if (!boardShown_) return;
    boardScore_->Draw();
    boardLevel_->Draw();
}

void BarGame::DrawBestPlate()
{
    // Without a best score the title is drawn exactly as before there was a table.
    if (bestScore_ == nullptr || *bestScore_ <= 0 || bestPlate->width <= 0) return;
    DrawPicture(*bestPlate, kBestX, kBestY);
    bestDigits_->Set(*bestScore_);
    bestDigits_->Draw();
}

void BarGame::DrawLevelSign()
{
    DrawPicture(*levelSign, kSignX, kSignY);
    signLevel_->Set(levelCounter->Get() + 1);
    signLevel_->Draw();
}

bar::Fault BarGame::warningFault() const
{
    // The flag stays set through the freeze: no play frame runs to clear it until it ends.
    if (GetCurrentStage() != &playStage || !playStage.frozen || !world.warningThisFrame) return bar::Fault::None;
    return world.fault;
}

void BarGame::GameOverFrame()
{
    if (gameOverStage.getFrameCount() > kGameOverFrames || (frame_.keyboard != nullptr && frame_.keyboard->button1Pressed)) NewGame();
    DrawPicture(*barPicture, 0, 0);
    if (screen_ != nullptr) overlayFrames.drawFrame(*screen_, 100, 100, kOverlayGameOver);
    DrawIdleBoard();
}

void BarGame::ResumeAfterPause(uint32_t pausedMs)
{
    // 0 means stopped; a running stopwatch that would land on 0 starts one tick later, as always.
    if (playClockStart_ != 0) playClockStart_ = (playClockStart_ + pausedMs) != 0 ? playClockStart_ + pausedMs : 1;
    const uint32_t before = frameTime();
    RestartClock();
    // The level's clock skips the frames the pause skipped, so that every frame played counts
    // one period and pausing gains no time bonus.
    const uint32_t skipped = frameTime() - before;
    world.levelStartTime.Set(static_cast<int32_t>(static_cast<uint32_t>(world.levelStartTime.Get()) + skipped));
}
