/* Samples a rectangle of the X screen as often as it can for a while and reports how many samples
   were taken and how many were (almost) entirely black, so that desktop tests can catch a blank
   frame shown for a single 40 ms frame. Usage: kr-xsample X Y WIDTH HEIGHT MILLISECONDS */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static long long nowMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

int main(int argc, char** argv)
{
    if (argc != 6) {
        fprintf(stderr, "usage: kr-xsample X Y WIDTH HEIGHT MILLISECONDS\n");
        return 2;
    }
    const int x = atoi(argv[1]), y = atoi(argv[2]), w = atoi(argv[3]), h = atoi(argv[4]);
    const long long duration = atoll(argv[5]);
    Display* display = XOpenDisplay(NULL);
    if (!display || w <= 0 || h <= 0) {
        fprintf(stderr, "kr-xsample: cannot open the display or empty rectangle\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    long samples = 0, black = 0;
    const long long end = nowMs() + duration;
    while (nowMs() < end) {
        XImage* image = XGetImage(display, root, x, y, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
        if (!image) continue;
        long dark = 0;
        for (int yy = 0; yy < h; yy += 2)
            for (int xx = 0; xx < w; xx += 2)
                if ((XGetPixel(image, xx, yy) & 0xFFFFFF) == 0) ++dark;
        const long counted = (long)((h + 1) / 2) * ((w + 1) / 2);
        XDestroyImage(image);
        ++samples;
        if (dark * 10 >= counted * 9) ++black;  /* a blank frame, not dark art */
    }
    XCloseDisplay(display);
    printf("%ld %ld\n", samples, black);
    return 0;
}
