// A dialog host for tests: runs a dialog procedure against a script of typing and button presses,
// and answers message boxes from a queue.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/DialogHost.h"

class FakeDialogHost : public DialogHost {
public:
    struct Step {
        enum class Kind { Type, Press, Move, Finish } kind;
        int control = 0;
        std::string text;
    };
    static Step type(int control, std::string text) { return {Step::Kind::Type, control, std::move(text)}; }
    static Step press(int control) { return {Step::Kind::Press, control, {}}; }
    static Step move() { return {Step::Kind::Move, 0, {}}; }
    // With `backgroundWaits`: the background work started last finishes here.
    static Step finish() { return {Step::Kind::Finish, 0, {}}; }

    // What one modal run looked like.
    struct Run {
        int templateId = 0;
        std::string title;
        std::map<int, std::string> texts;                 // final text of every control
        std::vector<std::pair<int, std::string>> writes;  // every setText, in order
        std::vector<int> focus;
        bool ended = false;
        int result = -1;
        int stepsUsed = 0;
        // The controls' getText results are cut to the procedure's limit; this records the limits asked.
        std::map<int, int> limits;
        int backgroundStarted = 0;  // runInBackground calls
        int abandoned = 0;          // of those, ended with the dialog before their reply was read
    };
    struct Box {
        std::string text, caption;
        Buttons buttons;
    };

    std::vector<Step> script;   // consumed by the next runModal
    std::vector<int> answers;   // message box answers, front first; Ok/Yes when used up
    std::vector<Run> runs;
    std::vector<Box> boxes;
    // False: background work runs at once, as on a host without threads. True: it runs when the
    // script reaches a finish() step, and the steps before it happen while it is under way.
    bool backgroundWaits = false;

    int runModal(const DialogTemplate& dialogTemplate, DialogProc& procedure) override
    {
        runs.emplace_back();
        Run& run = runs.back();
        run.templateId = dialogTemplate.id;
        Context context(run, backgroundWaits);
        procedure.onInit(context);
        std::vector<Step> steps = std::move(script);
        script.clear();
        for (const Step& step : steps) {
            if (run.ended) break;
            ++run.stepsUsed;
            switch (step.kind) {
            case Step::Kind::Type: run.texts[step.control] = step.text; break;
            case Step::Kind::Press: procedure.onCommand(context, step.control); break;
            case Step::Kind::Move: procedure.onMoved(context); break;
            case Step::Kind::Finish: context.finish(); break;
            }
        }
        return run.result;
    }

    int messageBox(const std::string& text, const std::string& caption, Buttons buttons) override
    {
        boxes.push_back({text, caption, buttons});
        if (!answers.empty()) {
            const int a = answers.front();
            answers.erase(answers.begin());
            return a;
        }
        return buttons == Buttons::YesNo ? DialogId::Yes : DialogId::Ok;
    }

private:
    class Context : public DialogContext {
    public:
        Context(Run& run, const bool& waits) : run_(run), waits_(waits) {}
        void setTitle(const std::string& text) override { run_.title = text; }
        void setText(int id, const std::string& text) override
        {
            run_.texts[id] = text;
            run_.writes.emplace_back(id, text);
        }
        std::string getText(int id, int maxChars) override
        {
            run_.limits[id] = maxChars;
            return run_.texts[id].substr(0, static_cast<size_t>(maxChars));
        }
        void setFocus(int id) override { run_.focus.push_back(id); }
        void end(int result) override
        {
            run_.ended = true;
            run_.result = result;
            // Work still under way is cancelled and finishes on its own: its reply may still come,
            // but `done` never runs.
            if (work_) {
                const std::atomic<bool> cancelled{true};
                BackgroundWork work = std::move(work_);
                work_ = nullptr;
                done_ = nullptr;
                work(cancelled);
                ++run_.abandoned;
            }
        }
        void runInBackground(BackgroundWork work, BackgroundDone done) override
        {
            ++run_.backgroundStarted;
            work_ = std::move(work);
            done_ = std::move(done);
            if (!waits_) finish();
        }
        void finish()
        {
            if (!work_) return;
            const std::atomic<bool> never{false};
            BackgroundWork work = std::move(work_);
            BackgroundDone done = std::move(done_);
            work_ = nullptr;
            done_ = nullptr;
            work(never);
            done(*this);
        }

    private:
        Run& run_;
        const bool& waits_;
        BackgroundWork work_;
        BackgroundDone done_;
    };
};
