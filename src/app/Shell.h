// The program's outermost control flow: start-up in its fixed order, the main loop with the
// command table and the dialogs, and shutdown with the play time stored.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "app/BestScores.h"
#include "app/CommandLine.h"
#include "net/ScoreReport.h"

class BarGame;
class GameRecorder;
class PendingProof;
class PictureOverlays;
class ShiftedClock;
namespace replay {
struct Recording;
}
class Image;
class MainWindow;
class SettingsStore;
class SystemServices;
class WindowSystem;

class Shell {
public:
    static constexpr const char* kTitle = "Kruglauf";
    // How long a held Enter may delay start-up; a key that is stuck longer is not one still held
    // from launching the program.
    static constexpr uint32_t kEnterWaitLimitMs = 10000;

    // The services must outlive the shell; the settings store is opened by startUp.
    Shell(SystemServices& services, SettingsStore& settings);
    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // From the shell's start values to the title screen: settings, the held Enter, the score
    // report, the stored play time, the window with menu and buttons, the language, the game.
    void startUp();
    // One pass of the main loop: events, one frame, present, one command, the score question,
    // registration, information, F1.
    void runPass();
    // Passes until the window reports closing.
    void run();
    // Plays `recording` in the window instead of run(); `clock` must be the frame clock the
    // services were made with. Ends with the game over, Escape or the window closing.
    void watch(const replay::Recording& recording, ShiftedClock& clock);
    // Stores "time", then deletes the window and the game.
    void shutDown();
    // Adds this run's play time to the stored "time", once per run (shutDown does it too); for an
    // end that does not come back to shutDown, such as the loss of the display.
    void storePlayTime();

    // The effect of one command id (0 and unknown ids do nothing).
    void dispatch(uint16_t id);
    // Main-loop step 5: asks once for every new best score of a finished game.
    void scoreQuestion();
    // Before the score question: a game over whose score enters the best scores is stored at
    // once under the offered name, then the name is asked.
    void bestScoreEntry();
    // The best scores as stored now (damaged lines left out).
    BestScores bestScores();

    MainWindow* window() const { return window_.get(); }
    AppState& app() { return app_; }
    ScoreReport& scoreReport() { return report_; }
    BarGame* game() const { return game_.get(); }
    bool isClosing() const;
    // Records every game; its `finished` is the last game that ended in a game over.
    GameRecorder* recorder() const { return recorder_.get(); }

    // The command line's choices for this session, read by startUp instead of the stored
    // settings; never stored. What the player changes later is stored as usual.
    SessionOptions session;

    // Receives one line for every stage change, command, language switch and change in the number
    // of controllers plugged in (debugging; unset by default).
    std::function<void(const std::string&)> trace;
    // Receives, in UTF-8, the lines the player should read on the terminal too (unset: none).
    std::function<void(const std::string&)> notice;
    // Called right after every frame of the game (before presenting, commands and dialogs), with
    // the number of the frame that ran; the headless runner takes its trace and pictures here.
    std::function<void(uint32_t frame)> afterTick;


    // Pause: nothing moves, the music holds, the sign lies over the picture.
    bool isPaused() const { return paused_; }
    void setPaused(bool on);

private:
    void passWork();
    void setLanguage(uint32_t language);
    uint32_t language_ = ~0u;  // the table shown, Language::German or Language::English
    void showSoundChecks();
    // The zoom shown, the fill and the background pause as check marks in the settings menu.
    void showScreenChecks();
    // The window painted, with the mute mark and the warning sign laid over the rules' picture.
    void present();
    void muteKey();
    void traceStage();
    void captionSoundItems(WindowSystem& ws);
    void applyZoom(int zoom, bool fitting);
    void rememberFullScreen();
    void tellSettingsProblem();
    // Keys P and Pause (on press), the background wish; true when the pass is a paused one.
    bool pausePass();
    // A dialog: named in the trace, run, and followed by the clock restart, as after any command
    // that can take a while.
    void inDialog(const std::string& traceName, const std::function<void()>& run);
    void afterSlowCommand();
    // The table from the settings; `told` says each skipped line once on the terminal.
    BestScores readBestScores(bool told);
    void storeBestScores(const BestScores& table);
    std::string offeredBestName();

    SystemServices& services_;
    SettingsStore& settings_;
    ScoreReport report_;  // the registration record; app_.bestOffered keeps its counter in it
    AppState app_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<BarGame> game_;
    std::unique_ptr<GameRecorder> recorder_;
    std::unique_ptr<PendingProof> pendingProof_;
    const void* tracedStage_ = nullptr;
    bool playTimeStored_ = false;
    bool muteKeyDown_ = false;
    bool paused_ = false;
    bool pauseKeyDown_ = false;
    bool autoPause_ = true;
    uint32_t pausedAt_ = 0;
    std::unique_ptr<Image> pauseSign_;
    std::unique_ptr<PictureOverlays> overlays_;
    std::vector<uint8_t> underSign_;  // the picture the sign covers
    bool storedFullScreen_ = false;
    int tracedControllers_ = 0;
    uint32_t gamesOverSeen_ = 0;  // the game's count of game overs that the best scores have seen
};
