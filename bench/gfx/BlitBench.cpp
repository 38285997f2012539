// The blitter paths and the RLE decoder beside memcpy of the same bytes and SDL's RLE blit.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "gfx/Image.h"

namespace {

constexpr uint8_t T = kTransparentIndex;

// Deterministic pseudo-random numbers so that every run draws the same pictures.
struct Lcg {
    uint32_t s;
    uint32_t next()
    {
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    }
    int below(int n) { return int(next() % uint32_t(n)); }
};

// Hand-drawn-looking art: colour spans of varying length with scattered texture pixels.
void paintSpans(uint8_t* row, int from, int to, Lcg& rng, int meanSpan)
{
    int x = from;
    while (x < to) {
        const int n = 1 + rng.below(2 * meanSpan);
        const uint8_t colour = uint8_t(10 + rng.below(230));
        for (int i = 0; i < n && x < to; ++i, ++x) row[x] = rng.below(6) == 0 ? uint8_t(10 + rng.below(230)) : colour;
    }
}

std::unique_ptr<Image> makeBackground()
{
    auto img = std::make_unique<Image>();
    img->resize(424, 300);
    Lcg rng{1};
    for (int y = 0; y < 300; ++y) paintSpans(img->pixels + y * 424, 0, 424, rng, 14);
    img->updateTransparency();
    return img;
}

// A 64 x 72 guest: head and torso as ellipses, transparent around and below the counter edge.
std::unique_ptr<Image> makeSprite()
{
    auto img = std::make_unique<Image>();
    img->resize(64, 72);
    std::memset(img->pixels, T, 64 * 72);
    Lcg rng{2};
    for (int y = 0; y < 56; ++y) {
        uint8_t* row = img->pixels + y * 64;
        auto span = [&](int cx, int half) { paintSpans(row, std::max(0, cx - half), std::min(64, cx + half), rng, 6); };
        if (y < 22) {
            const int dy = y - 11;
            span(32, int(11 * std::sqrt(std::max(0.0, 1.0 - dy * dy / 121.0))));
        } else {
            const int dy = y - 22;
            span(32, std::min(30, 14 + dy));
            if (y > 30 && y < 48) span(6, 5);  // an arm reaching out
        }
    }
    img->updateTransparency();
    img->buildRunTable();
    return img;
}

// A full-screen caption: blocks of lettering on a transparent field.
std::unique_ptr<Image> makeCaption()
{
    auto img = std::make_unique<Image>();
    img->resize(424, 300);
    std::memset(img->pixels, T, 424 * 300);
    Lcg rng{3};
    for (int line : {110, 150}) {
        for (int x = 40; x < 380; x += 14) {
            for (int y = line; y < line + 24; ++y) {
                uint8_t* row = img->pixels + y * 424;
                for (int i = 0; i < 10; ++i)
                    if (rng.below(4) != 0) row[x + i] = uint8_t(10 + rng.below(4));
            }
        }
    }
    img->updateTransparency();
    img->buildRunTable();
    return img;
}

std::unique_ptr<Image> makeScreen()
{
    auto img = std::make_unique<Image>();
    img->resize(420, 300);
    std::memset(img->pixels, 1, 420 * 300);
    return img;
}

// SDL surfaces with the same pixels and one palette; SDL draws into the very memory of `target`,
// so that only the code differs.
struct SdlPair {
    SDL_Surface* src = nullptr;
    SDL_Surface* dst = nullptr;
    SdlPair(const Image& source, Image& target, bool colourKey)
    {
        src = SDL_CreateRGBSurfaceWithFormat(0, source.width, source.height, 8, SDL_PIXELFORMAT_INDEX8);
        dst = SDL_CreateRGBSurfaceWithFormatFrom(target.pixels, target.width, target.height, 8, target.width,
                                                 SDL_PIXELFORMAT_INDEX8);
        SDL_Color colours[256];
        for (int i = 0; i < 256; ++i) colours[i] = SDL_Color{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 255};
        SDL_SetPaletteColors(src->format->palette, colours, 0, 256);
        SDL_SetPaletteColors(dst->format->palette, colours, 0, 256);
        for (int y = 0; y < source.height; ++y)
            std::memcpy(static_cast<uint8_t*>(src->pixels) + y * src->pitch, source.pixels + y * source.width, size_t(source.width));
        if (colourKey) SDL_SetColorKey(src, SDL_TRUE | SDL_RLEACCEL, T);
        SDL_Rect at{0, 0, 0, 0};
        SDL_BlitSurface(src, nullptr, dst, &at);  // encodes the RLE form once, before timing
    }
    ~SdlPair()
    {
        SDL_FreeSurface(src);
        SDL_FreeSurface(dst);
    }
    void blit(int x, int y)
    {
        SDL_Rect at{x, y, 0, 0};
        SDL_BlitSurface(src, nullptr, dst, &at);
    }
};

// Row-by-row memcpy of the visible rectangle: what copying the same bytes costs.
void copyRect(const Image& src, Image& dst, int x, int y)
{
    const int left = std::max(0, -x), top = std::max(0, -y);
    const int right = std::min(src.width, dst.width - x), bottom = std::min(src.height, dst.height - y);
    uint8_t* d = dst.pixels + (y + top) * dst.width + x + left;
    const uint8_t* s = src.pixels + top * src.width + left;
    for (int r = top; r < bottom; ++r, d += dst.width, s += src.width) std::memcpy(d, s, size_t(right - left));
}

int64_t visibleBytes(const Image& src, const Image& dst, int x, int y)
{
    const int w = std::min(src.width, dst.width - x) - std::max(0, -x);
    const int h = std::min(src.height, dst.height - y) - std::max(0, -y);
    return int64_t(w) * h;
}

enum Impl { Ours, Memcpy, Sdl, SdlPlain };

void runBlit(benchmark::State& state, const Image& src, int x, int y, Impl impl)
{
    auto screen = makeScreen();
    SdlPair sdl(src, *screen, src.hasTransparency);
    // SDL's plain copy blit reading the very bytes our blitter reads (no colour key, no RLE form).
    SDL_Surface* plainSrc = SDL_CreateRGBSurfaceWithFormatFrom(src.pixels, src.width, src.height, 8, src.width,
                                                               SDL_PIXELFORMAT_INDEX8);
    SDL_SetPaletteColors(plainSrc->format->palette, sdl.dst->format->palette->colors, 0, 256);
    for (auto _ : state) {
        switch (impl) {
        case Ours: screen->blit(src, x, y); break;
        case Memcpy: copyRect(src, *screen, x, y); break;
        case Sdl: sdl.blit(x, y); break;
        case SdlPlain: {
            SDL_Rect at{x, y, 0, 0};
            SDL_BlitSurface(plainSrc, nullptr, sdl.dst, &at);
            break;
        }
        }
        benchmark::DoNotOptimize(screen->pixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * visibleBytes(src, *screen, x, y));
    SDL_FreeSurface(plainSrc);
}

const Image& background()
{
    static auto img = makeBackground();
    return *img;
}
const Image& sprite()
{
    static auto img = makeSprite();
    return *img;
}
const Image& caption()
{
    static auto img = makeCaption();
    return *img;
}

// Opaque span copy: the 424-wide background into the 420-wide frame buffer.
void BM_OpaqueBackground(benchmark::State& s, Impl impl) { runBlit(s, background(), 0, 0, impl); }
// Run-table path: a guest sprite fully inside.
void BM_RunTableSprite(benchmark::State& s, Impl impl) { runBlit(s, sprite(), 200, 100, impl); }
// Per-pixel path: the same sprite clipped at the left edge.
void BM_ClippedSprite(benchmark::State& s, Impl impl) { runBlit(s, sprite(), -5, 100, impl); }
// Per-pixel path: the full-screen caption overhanging the right edge.
void BM_ClippedCaption(benchmark::State& s, Impl impl) { runBlit(s, caption(), 0, 0, impl); }

BENCHMARK_CAPTURE(BM_OpaqueBackground, kruglauf, Ours);
BENCHMARK_CAPTURE(BM_OpaqueBackground, memcpy, Memcpy);
BENCHMARK_CAPTURE(BM_OpaqueBackground, sdl_rle, Sdl);
BENCHMARK_CAPTURE(BM_OpaqueBackground, sdl_plain, SdlPlain);
BENCHMARK_CAPTURE(BM_RunTableSprite, kruglauf, Ours);
BENCHMARK_CAPTURE(BM_RunTableSprite, memcpy, Memcpy);
BENCHMARK_CAPTURE(BM_RunTableSprite, sdl_rle, Sdl);
BENCHMARK_CAPTURE(BM_ClippedSprite, kruglauf, Ours);
BENCHMARK_CAPTURE(BM_ClippedSprite, memcpy, Memcpy);
BENCHMARK_CAPTURE(BM_ClippedSprite, sdl_rle, Sdl);
BENCHMARK_CAPTURE(BM_ClippedCaption, kruglauf, Ours);
BENCHMARK_CAPTURE(BM_ClippedCaption, memcpy, Memcpy);
BENCHMARK_CAPTURE(BM_ClippedCaption, sdl_rle, Sdl);

// An "hgf/rle" stream of the background and of the caption, as the encoder of the art writes it.
std::vector<uint8_t> encode(const Image& img, uint8_t esc)
{
    std::vector<uint8_t> out{esc};
    const uint8_t* p = img.pixels;
    const size_t n = size_t(img.pixelCount);
    for (size_t i = 0; i < n;) {
        size_t run = 1;
        while (i + run < n && p[i + run] == p[i] && run < 255) ++run;
        if (run >= 4 || p[i] == esc) {
            out.insert(out.end(), {esc, p[i], uint8_t(run)});
        } else {
            out.insert(out.end(), p + i, p + i + run);
        }
        i += run;
    }
    return out;
}

void BM_DecodeRle(benchmark::State& state, const Image& img, Impl impl)
{
    const std::vector<uint8_t> stream = encode(img, 0);
    std::vector<uint8_t> out(size_t(img.pixelCount));
    auto screen = std::make_unique<Image>();
    screen->resize(img.width, img.height);
    SdlPair sdl(img, *screen, true);
    for (auto _ : state) {
        switch (impl) {
        default:
        case Ours: {
            RleResult r = decodeRle(stream.data(), stream.size(), size_t(img.pixelCount));
            benchmark::DoNotOptimize(r.pixels.data());
            break;
        }
        case Memcpy: std::memcpy(out.data(), img.pixels, out.size()); break;
        case Sdl: sdl.blit(0, 0); break;  // expanding SDL's own RLE form into a surface
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * img.pixelCount);
    state.counters["streamBytes"] = double(stream.size());
}

void BM_DecodeBackground(benchmark::State& s, Impl impl) { BM_DecodeRle(s, background(), impl); }
void BM_DecodeCaption(benchmark::State& s, Impl impl) { BM_DecodeRle(s, caption(), impl); }
BENCHMARK_CAPTURE(BM_DecodeBackground, kruglauf, Ours);
BENCHMARK_CAPTURE(BM_DecodeBackground, memcpy, Memcpy);
BENCHMARK_CAPTURE(BM_DecodeBackground, sdl_rle, Sdl);
BENCHMARK_CAPTURE(BM_DecodeCaption, kruglauf, Ours);
BENCHMARK_CAPTURE(BM_DecodeCaption, memcpy, Memcpy);
BENCHMARK_CAPTURE(BM_DecodeCaption, sdl_rle, Sdl);

}  // namespace

BENCHMARK_MAIN();
