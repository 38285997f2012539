/* Preloaded into the program by the controller desktop test: a virtual game controller inside
 * the process, driven by lines written to the FIFO named in KRUGLAUF_TEST_PAD_FIFO. The lines are
 * read whenever the program polls SDL's events, so every change happens on its own main thread:
 *   plug | unplug | down BUTTON | up BUTTON | axis leftx|lefty VALUE
 * BUTTON is a, b, start, up, down, left or right (the D-pad). */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int fifo = -1;
static char pending[1024];
static size_t used;
static int device = -1;
static SDL_Joystick *joystick;

static int button_of(const char *name)
{
    static const struct { const char *name; int button; } table[] = {
        {"a", SDL_CONTROLLER_BUTTON_A},           {"b", SDL_CONTROLLER_BUTTON_B},
        {"start", SDL_CONTROLLER_BUTTON_START},   {"up", SDL_CONTROLLER_BUTTON_DPAD_UP},
        {"down", SDL_CONTROLLER_BUTTON_DPAD_DOWN}, {"left", SDL_CONTROLLER_BUTTON_DPAD_LEFT},
        {"right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
    };
    for (size_t i = 0; i < sizeof table / sizeof table[0]; ++i)
        if (strcmp(table[i].name, name) == 0) return table[i].button;
    return -1;
}

static void command(char *line)
{
    char word[16] = "", arg[16] = "";
    int value = 0;
    if (sscanf(line, "%15s %15s %d", word, arg, &value) < 1) return;
    if (strcmp(word, "plug") == 0 && device < 0) {
        device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                           SDL_CONTROLLER_BUTTON_MAX, 0);
        joystick = device >= 0 ? SDL_JoystickOpen(device) : NULL;
        if (!joystick) fprintf(stderr, "virtual pad: cannot plug in: %s\n", SDL_GetError());
    } else if (strcmp(word, "unplug") == 0 && joystick) {
        SDL_JoystickClose(joystick);
        joystick = NULL;
        SDL_JoystickDetachVirtual(device);
        device = -1;
    } else if ((strcmp(word, "down") == 0 || strcmp(word, "up") == 0) && joystick && button_of(arg) >= 0) {
        SDL_JoystickSetVirtualButton(joystick, button_of(arg), word[0] == 'd');
    } else if (strcmp(word, "axis") == 0 && joystick) {
        SDL_JoystickSetVirtualAxis(joystick, strcmp(arg, "leftx") == 0 ? SDL_CONTROLLER_AXIS_LEFTX : SDL_CONTROLLER_AXIS_LEFTY,
                                   (Sint16)value);
    } else {
        fprintf(stderr, "virtual pad: ignored \"%s\"\n", line);
    }
}

static void read_commands(void)
{
    if (fifo < 0) {
        const char *path = getenv("KRUGLAUF_TEST_PAD_FIFO");
        if (!path) return;
        fifo = open(path, O_RDONLY | O_NONBLOCK);
        if (fifo < 0) return;
    }
    ssize_t n;
    while (used < sizeof pending - 1 && (n = read(fifo, pending + used, sizeof pending - 1 - used)) > 0) used += (size_t)n;
    char *end;
    while ((end = memchr(pending, '\n', used)) != NULL) {
        *end = '\0';
        command(pending);
        used -= (size_t)(end + 1 - pending);
        memmove(pending, end + 1, used);
    }
    if (used == sizeof pending - 1) used = 0; /* a line too long for the buffer: dropped */
}

int SDL_PollEvent(SDL_Event *event)
{
    static int (*real)(SDL_Event *);
    if (!real) real = (int (*)(SDL_Event *))dlsym(RTLD_NEXT, "SDL_PollEvent");
    read_commands();
    return real(event);
}
