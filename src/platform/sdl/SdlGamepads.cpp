// Game controllers through SDL2: hot-plug, buttons and the left stick as plain events.
#include "platform/sdl/SdlGamepads.h"

#include <SDL.h>

#include <optional>
#include <vector>

namespace {

// Turns SDL's controller events into PadEvents. poll drains SDL's queue and passes on input only
// from controllers listed in open_, which added fills and removed empties, so a button or stick
// event from any other device is dropped. A button that padButton does not map comes back as
// nullopt and is dropped as well. createSdlGamepads has to start the subsystem before the object
// exists, because the destructor closes the controllers still open and then shuts that subsystem
// down.
std::optional<PadButton> padButton(uint8_t button)
{
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return PadButton::A;
    case SDL_CONTROLLER_BUTTON_B: return PadButton::B;
    case SDL_CONTROLLER_BUTTON_START: return PadButton::Start;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::DpadRight;
    default: return std::nullopt;
    }
}

class SdlGamepads : public GamepadSource {
public:
    ~SdlGamepads() override
    {
        for (const Open& o : open_) SDL_GameControllerClose(o.controller);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    void poll(std::vector<PadEvent>& events) override
    {
        // No window of SDL's exists, so every event in its queue is a device's.
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
            case SDL_CONTROLLERDEVICEADDED: added(e.cdevice.which, events); break;
            case SDL_CONTROLLERDEVICEREMOVED: removed(e.cdevice.which, events); break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                if (auto b = padButton(e.cbutton.button); b && isOpen(e.cbutton.which))
                    events.push_back(PadEvent::button(e.cbutton.which, *b, e.type == SDL_CONTROLLERBUTTONDOWN));
                break;
            case SDL_CONTROLLERAXISMOTION:
                if (!isOpen(e.caxis.which)) break;
                // The value goes on in SDL's own range, -32768 to 32767, with no dead zone taken
                // out. The right stick and the triggers match neither test and give no event.
                if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
                    events.push_back(PadEvent::axis(e.caxis.which, PadAxis::LeftX, e.caxis.value));
                else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
                    events.push_back(PadEvent::axis(e.caxis.which, PadAxis::LeftY, e.caxis.value));
                break;
            default: break;
            }
        }
    }

private:
    struct Open {
        SDL_JoystickID id;
        SDL_GameController* controller;
    };

    bool isOpen(SDL_JoystickID id) const
    {
        for (const Open& o : open_) {
            if (o.id == id) return true;
        }
        return false;
    }

    // `index` is a device index here; every later event names the joystick instance.
    void added(int index, std::vector<PadEvent>& events)
    {
        SDL_GameController* c = SDL_GameControllerOpen(index);
        if (!c) return;
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
        if (isOpen(id)) {  // reported twice (present at start and announced again)
            // SDL counts the opens of one controller, so this close undoes only the open above and
            // the pointer already in open_ stays valid.
            SDL_GameControllerClose(c);
            return;
        }
        // The entry is made before the event goes out, and button and axis events queued behind
        // this one pass the isOpen test from here on.
        open_.push_back({id, c});
        events.push_back(PadEvent::added(id));
    }

    void removed(SDL_JoystickID id, std::vector<PadEvent>& events)
    {
        for (size_t i = 0; i < open_.size(); ++i) {
            if (open_[i].id != id) continue;
            SDL_GameControllerClose(open_[i].controller);
            open_.erase(open_.begin() + long(i));
            events.push_back(PadEvent::removed(id));
            // Stopping at the first match is enough, since added keeps each id in the list once.
            // An id that was never opened gives no event.
            return;
        }
    }

    std::vector<Open> open_;
};

}  // namespace

std::unique_ptr<GamepadSource> createSdlGamepads()
{
    // SDL must leave SIGINT and SIGTERM to the program, as for the audio output.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // On failure no object is made, so the destructor's matching SDL_QuitSubSystem does not run
    // for a subsystem that did not start.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return nullptr;
    return std::make_unique<SdlGamepads>();
}
