// The main window's close box while one of our dialogs is modal. The toolkit drops that close
// request before any handler sees it (the dialog holds the grab), so a program waiting in a dialog
// could not be closed from its window. The toolkit's event handler is wrapped: a close request
// for the frame while a dialog is modal asks the program to end as a SIGTERM would, which ends the
// dialog (and cancels its work) at once. The functions are looked up in the running process (wx
// uses them), so no development headers of the toolkit are needed.
#include <wx/frame.h>

#include "platform/QuitRequest.h"
#include "platform/wx/ProcessSymbol.h"
#include "platform/wx/WxBackend.h"

namespace wxbackend {

namespace {
// The start every event of the drawing kit shares: its type and its window.
struct EventStart {
    int type;
    void* window;
};
constexpr int kDeleteEvent = 0;  // GDK_DELETE

using EventFunc = void (*)(void* event, void* data);
using SetHandler = void (*)(EventFunc, void*, void (*)(void*));
EventFunc mainDoEvent = nullptr;
SetHandler setHandler = nullptr;
void* frameWindow = nullptr;

void onEvent(void* event, void* data)
{
    const auto* start = static_cast<const EventStart*>(event);
    if (start->type == kDeleteEvent && frameWindow && start->window == frameWindow && modalDepth > 0)
        globalQuit::request();
    mainDoEvent(event, data);
}
}  // namespace

void watchCloseWhileModal(wxFrame* frame)
{
    using GetWindow = void* (*)(void*);
    static auto getWindow = processSymbol<GetWindow>("gtk_widget_get_window");
    if (!setHandler) setHandler = processSymbol<SetHandler>("gdk_event_handler_set");
    if (!mainDoEvent) mainDoEvent = processSymbol<EventFunc>("gtk_main_do_event");
    if (!frame || !frame->GetHandle() || !getWindow || !setHandler || !mainDoEvent) return;
    // The frame's drawing window exists once it is realized; until then nothing can close it.
    frame->Bind(wxEVT_SHOW, [frame](wxShowEvent& e) {
        e.Skip();
        if (e.IsShown()) frameWindow = getWindow(frame->GetHandle());
    });
    frame->Bind(wxEVT_DESTROY, [frame](wxWindowDestroyEvent& e) {
        e.Skip();
        if (e.GetEventObject() == frame) frameWindow = nullptr;
    });
    keepCloseWatch();
}

void keepCloseWatch()
{
    // The toolkit's yield puts its own handler back when it ends; a dialog about to open puts
    // ours back in place.
    if (setHandler && mainDoEvent) setHandler(onEvent, nullptr, nullptr);
}

}  // namespace wxbackend
