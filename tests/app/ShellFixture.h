// The shell over fakes: screenless window system, scripted dialogs, memory settings, manual clock,
// latched keys, recording browser, with the built-in tables, menu 128 and the dialogs installed
// from their sources.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BuildConfig.h"
#include "app/AppState.h"
#include "app/MainWindow.h"
#include "platform/PlatformServices.h"
#include "app/Shell.h"
#include "app/SystemServices.h"
#include "game/BarGame.h"
#include "game/BarWorld.h"
#include "platform/Clock.h"
#include "platform/DialogHost.h"
#include "platform/KeySource.h"
#include "platform/KeyValueStore.h"
#include "platform/SettingsStore.h"
#include "platform/UrlLauncher.h"
#include "platform/null/NullPlatform.h"
#include "res/ResourceTable.h"
#include "ui/StringTable.h"

// The play times are the loop's own count; tests of what the shell does with them set them here.
struct PlayTimes : BarGame {
    static void setRun(BarGame& game, uint32_t ms) { game.*(&PlayTimes::runPlayTime_) = ms; }
    static void setGame(BarGame& game, uint32_t ms) { game.*(&PlayTimes::gamePlayTime_) = ms; }
};

// Runs dialog procedures against per-dialog scripts of button presses.
class ScriptedDialogHost : public DialogHost {
public:
    struct Run {
        int templateId = 0;
        std::string title;
        std::map<int, std::string> texts;
        bool ended = false;
        int result = -1;
    };

    // Presses for the next runs of a dialog id, one list per run; a run without a script presses
    // nothing. -1 moves the dialog; minus a capital letter ('Y') is a press of that letter key.
    std::map<int, std::deque<std::vector<int>>> presses;
    // What the player types into a dialog's fields (dialog id -> control id -> text), after it
    // has opened and before its presses; every run of that dialog.
    std::map<int, std::map<int, std::string>> typed;
    std::vector<Run> runs;
    std::vector<std::string> boxes;
    // Called inside every modal run, after the presses (time passing in the dialog).
    std::function<void(int templateId)> during;
    // Ticks of every modal run after the presses, each after `beforeTick` (0-based tick number).
    int ticks = 0;
    std::function<void(int tick)> beforeTick;

    int runModal(const DialogTemplate& t, DialogProc& procedure) override
    {
        runs.emplace_back();
        runs.back().templateId = t.id;
        Context context(*this, runs.size() - 1);
        procedure.onInit(context);
        for (const auto& [control, text] : typed[t.id]) runs.back().texts[control] = text;
        std::vector<int> script;
        if (auto& queue = presses[t.id]; !queue.empty()) {
            script = queue.front();
            queue.pop_front();
        }
        for (int id : script) {
            if (runs.back().ended) break;
            if (id <= -'A')
                procedure.onLetter(context, -id);
            else if (id < 0)
                procedure.onMoved(context);
            else
                procedure.onCommand(context, id);
        }
        for (int i = 0; i < ticks && !runs.back().ended; ++i) {
            if (beforeTick) beforeTick(i);
            procedure.onTick(context);
        }
        if (during) during(t.id);
        return runs.back().result;
    }
    int messageBox(const std::string& text, const std::string&, Buttons buttons) override
    {
        boxes.push_back(text);
        return buttons == Buttons::YesNo ? DialogId::No : DialogId::Ok;
    }
    int count(int templateId) const
    {
        int n = 0;
        for (const Run& r : runs) n += r.templateId == templateId;
        return n;
    }

private:
    class Context : public DialogContext {
    public:
        Context(ScriptedDialogHost& host, size_t index) : host_(host), index_(index) {}
        void setTitle(const std::string& text) override { run().title = text; }
        void setText(int id, const std::string& text) override { run().texts[id] = text; }
        std::string getText(int id, int maxChars) override { return run().texts[id].substr(0, size_t(maxChars)); }
        void setFocus(int) override {}
        void end(int result) override
        {
            run().ended = true;
            run().result = result;
        }

    private:
        Run& run() { return host_.runs[index_]; }
        ScriptedDialogHost& host_;
        size_t index_;
    };
};

inline std::string readSource(const std::string& relative)
{
    std::ifstream in(std::filesystem::path(KRUGLAUF_SOURCE_DIR) / relative, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text resources the shell reads: both string tables, menu 128 and its dialogs.
class ShellResources {
public:
    ShellResources()
    {
        add(ResourceType::StringTable, 0, latin1(readSource("res/strings/german.txt")));
        add(ResourceType::StringTable, 1, latin1(readSource("res/strings/english.txt")));
        add(ResourceType::Menu, 128, readSource("res/ui/menu-128.txt"));
        add(ResourceType::Dialog, 129, readSource("res/ui/dialog-129.txt"));
        add(ResourceType::Dialog, 131, readSource("res/ui/dialog-131.txt"));
        add(ResourceType::Dialog, 135, readSource("res/ui/dialog-135.txt"));
        add(ResourceType::Dialog, 136, readSource("res/ui/dialog-136.txt"));
        add(ResourceType::Dialog, 137, readSource("res/ui/dialog-137.txt"));
        add(ResourceType::Dialog, 380, readSource("res/ui/dialog-380.txt"));
        entries_.clear();
        for (const Item& item : items_)
            entries_.push_back({item.type, item.id, reinterpret_cast<const uint8_t*>(item.bytes.data()), item.bytes.size()});
        installResources(entries_);
    }
    ~ShellResources() { installResources({}); }

private:
    struct Item {
        ResourceType type;
        int id;
        std::string bytes;
    };
    static std::string latin1(const std::string& utf8) { return utf8ToLatin1(utf8).value_or(""); }
    void add(ResourceType type, int id, std::string bytes) { items_.push_back({type, id, std::move(bytes)}); }
    std::deque<Item> items_;  // stable addresses
    std::vector<ResourceEntry> entries_;
};

class ShellFixture : public ::testing::Test {
protected:
    AppState& app() { return shell->app(); }
    void TearDown() override
    {
        shell.reset();
        services.reset();
    }

    // Starts a case of a table over: no shell, a fresh window system, nothing stored.
    void startAfresh()
    {
        TearDown();
        SetUp();
        ws = NullWindowSystem();
        settingsStore.values.clear();
    }
    // A setting the session must leave as it was stored before it (`stored` -1: absent).
    void expectStoredAsBefore(const std::string& name, int stored)
    {
        if (stored < 0) {
            EXPECT_FALSE(settingsStore.read(name).has_value()) << name;
        } else {
            EXPECT_EQ(readDword(name), uint32_t(stored)) << name;
        }
    }

    void storeDword(const std::string& name, uint32_t v)
    {
        std::string bytes(4, '\0');
        for (int i = 0; i < 4; ++i) bytes[size_t(i)] = char((v >> (8 * i)) & 0xFF);
        settingsStore.write(name, {KeyValueStore::Type::Dword, bytes});
    }
    uint32_t readDword(const std::string& name)
    {
        const auto v = settingsStore.read(name);
        if (!v || v->bytes.size() != 4) return 0xDEADBEEF;
        uint32_t r = 0;
        for (int i = 3; i >= 0; --i) r = (r << 8) | uint8_t(v->bytes[size_t(i)]);
        return r;
    }

    // Builds the services over the fakes and runs the shell's start-up; `keySource` replaces the
    // scripted keys where a test needs its own.
    void start(KeySource* keySource = nullptr)
    {
        using P = NullPlatform;
        PlatformServices p = fakes.services(P::Clock | P::Keys | P::Pads | P::Window | P::Browser | P::Settings |
                                            P::Identity | extraServices);
        if (keySource) p.keys = keySource;
        p.audio = audioOut;
        p.dialogs = &dialogs;
        services = std::make_unique<SystemServices>(p);
        settings = std::make_unique<SettingsStore>(&settingsStore);
        shell = std::make_unique<Shell>(*services, *settings);
        shell->session = session;
        shell->trace = [this](const std::string& line) { traced.push_back(line); };
        shell->notice = [this](const std::string& line) { noticed.push_back(line); };
        shell->startUp();
    }
    // Passes until the title screen is current and open for the start (its first Update is frozen).
    void untilTitle()
    {
        for (int i = 0; i < 10 && !(game().GetCurrentStage() == &game().titleStage && game().startAllowed()); ++i)
            shell->runPass();
        ASSERT_EQ(game().GetCurrentStage(), &game().titleStage);
        ASSERT_TRUE(game().startAllowed());
    }
    BarGame& game() { return *shell->game(); }
    MainWindow& window() { return *shell->window(); }
    // A menu or button command as the window delivers it, then one pass.
    void command(uint16_t id)
    {
        ws.post([id](WindowEvents& e) { e.onMenuCommand(id); });
        shell->runPass();
    }

    ShellResources resources;
    NullPlatform fakes;
    ManualClock& clock = fakes.clock;
    LatchedKeySource& keys = fakes.keys;
    ScriptedGamepad& pads = fakes.pads;
    NullWindowSystem& ws = fakes.window;
    ScriptedDialogHost dialogs;
    MemoryKeyValueStore& settingsStore = fakes.settings;
    MemoryKeyValueStore& identityStore = fakes.identity;
    RecordingUrlLauncher& browser = fakes.browser;
    std::unique_ptr<SystemServices> services;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<Shell> shell;
    SessionOptions session;  // the command line's choices handed to the shell by start()
    unsigned extraServices = 0;  // more of NullPlatform's fakes for start() to hand out
    AudioOut* audioOut = nullptr;  // none unless a test gives one
    std::vector<std::string> traced;
    std::vector<std::string> noticed;  // the lines the shell says on the terminal
};
