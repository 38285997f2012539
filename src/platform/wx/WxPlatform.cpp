// Toolkit start-up and shutdown around a hand-written, non-blocking event loop.
#include "platform/wx/WxPlatform.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/wx.h>

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/wx/WxBackend.h"

using namespace wxbackend;

namespace {

class KruglaufApp : public wxApp {
public:
    // The base class would parse the command line; the program reads none.
    bool OnInit() override { return true; }
};

bool debugOutput() { return std::getenv("KRUGLAUF_DEBUG") != nullptr; }

// An assertion inside the toolkit must never open a dialog of its own.
void quietAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    if (debugOutput())
        std::fprintf(stderr, "kruglauf: wx assertion %s:%d %s: %s %s\n", file.utf8_str().data(), line,
                     func.utf8_str().data(), cond.utf8_str().data(), msg.utf8_str().data());
}

std::function<void()>& displayLostHandler()
{
    static std::function<void()> handler;
    return handler;
}

// Xlib calls this when the X connection breaks (the server ended, the session closed); it must
// not return. The toolkit's own handler would end the process at once and lose the play time.
int onDisplayLost(Display*)
{
    static bool once = false;
    if (!once) {
        once = true;
        std::fprintf(stderr, "kruglauf: the connection to the display was lost\n");
        if (displayLostHandler()) displayLostHandler()();
    }
    _exit(1);
}

}  // namespace

void WxPlatform::setDisplayLostHandler(std::function<void()> handler) { displayLostHandler() = std::move(handler); }

struct WxPlatform::Impl {
    wxGUIEventLoop* loop = nullptr;
    std::unique_ptr<WxWindowSystem> windows;
    std::unique_ptr<WxKeySource> keys;
    std::unique_ptr<WxDialogHost> dialogs;
    std::unique_ptr<GameKeyFilter> filter;
};

std::unique_ptr<WxPlatform> WxPlatform::start(int argc, char** argv, std::string& error)
{
    wxSetAssertHandler(quietAssert);
    // wx keeps the argument vector; give it copies that live as long as the process.
    static int args = 0;
    static std::vector<char*> argvCopy;
    argvCopy.assign(argv, argv + argc);
    argvCopy.push_back(nullptr);
    args = argc;

    // Toolkit messages go to stderr, never into message boxes; they are shown only when debugging.
    wxLog::SetActiveTarget(new wxLogStderr);
    wxLog::EnableLogging(debugOutput());
    wxApp::SetInstance(new KruglaufApp);
    // Scroll bars that show only under the pointer hide that a text goes on: keep them visible
    // wherever a text is longer than its box (unless the user's environment says otherwise).
    setenv("GTK_OVERLAY_SCROLLING", "0", 0);
    if (!wxEntryStart(args, argvCopy.data())) {
        error = "cannot open the display (is DISPLAY set?)";
        return nullptr;
    }
    if (!wxTheApp || !wxTheApp->CallOnInit()) {
        wxEntryCleanup();
        error = "cannot start the window toolkit";
        return nullptr;
    }

    // No window of ours handles idle or update-UI events: sending them to every window and menu
    // item on each pass of the game loop would only cost time.
    wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);

    // After the toolkit's start, which installs its own handler; without an X display (another
    // backend) it is never called.
    XSetIOErrorHandler(onDisplayLost);

    auto impl = std::make_unique<Impl>();
    impl->loop = new wxGUIEventLoop;
    wxEventLoopBase::SetActive(impl->loop);
    impl->windows = std::make_unique<WxWindowSystem>();
    impl->windows->setEventLoop(impl->loop);
    impl->keys = std::make_unique<WxKeySource>(*impl->windows);
    impl->windows->setKeySource(impl->keys.get());
    impl->dialogs = std::make_unique<WxDialogHost>(*impl->windows);
    impl->filter = std::make_unique<GameKeyFilter>(*impl->windows, *impl->keys);
    wxEvtHandler::AddFilter(impl->filter.get());
    return std::unique_ptr<WxPlatform>(new WxPlatform(std::move(impl)));
}

WxPlatform::WxPlatform(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

WxPlatform::~WxPlatform()
{
    impl_->windows->destroyWindow();
    // Let pending deletions finish before the toolkit goes.
    for (int i = 0; i < 3; ++i) impl_->windows->pumpEvents();
    wxEvtHandler::RemoveFilter(impl_->filter.get());
    impl_->dialogs.reset();
    impl_->keys.reset();
    impl_->windows.reset();
    wxEventLoopBase::SetActive(nullptr);
    delete impl_->loop;
    if (wxTheApp) wxTheApp->OnExit();
    wxEntryCleanup();
}

WindowSystem& WxPlatform::windows() { return *impl_->windows; }
DialogHost& WxPlatform::dialogs() { return *impl_->dialogs; }
KeySource& WxPlatform::keys() { return *impl_->keys; }
