// kr-picture-compare: compares two PNG pictures pixel for pixel and says where they differ.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "headless/PngReader.h"

// Decodes both pictures to RGB and compares them byte for byte, with no tolerance. The exit status
// carries the answer: 0 for equal, 1 for a different size or pixel, 2 when the pictures could not
// be compared.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: kr-picture-compare EXPECTED.png ACTUAL.png\n");
        return 2;
    }
    std::vector<uint8_t> expected, actual;
    int ew = 0, eh = 0, aw = 0, ah = 0;
    std::string error;
    if (!ReadPng(argv[1], expected, ew, eh, error) || !ReadPng(argv[2], actual, aw, ah, error)) {
        std::fprintf(stderr, "kr-picture-compare: %s\n", error.c_str());
        return 2;
    }
    if (ew != aw || eh != ah) {
        std::printf("size differs: expected %dx%d, actual %dx%d\n", ew, eh, aw, ah);
        return 1;
    }
    // The box around the differing pixels tells which part of the picture changed.
    long count = 0;
    // The box starts inside out, so the first differing pixel sets all four edges: at 420 x 300,
    // left starts at 420 and right at -1.
    int left = ew, top = eh, right = -1, bottom = -1;
    for (int y = 0; y < eh; ++y) {
        for (int x = 0; x < ew; ++x) {
            // Column 2 of row 1 at width 420 starts at byte (420 + 2) * 3 = 1266.
            const size_t i = (size_t(y) * size_t(ew) + size_t(x)) * 3;
            if (std::equal(&expected[i], &expected[i] + 3, &actual[i])) continue;
            ++count;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (count == 0) return 0;
    std::printf("%ld pixels differ, within x %d..%d, y %d..%d\n", count, left, right, top, bottom);
    return 1;
}
