// kr-resgen: writes every generated resource of the game from the sources in res/.
//   kr-resgen <res dir> <out dir>
// Writes <type>-<id>.<ext> files; fails (exit 1) with a message when a source is wrong or a
// resource would not have its required shape.
#include <cstdio>
#include <filesystem>
#include <string>

#include "Art.h"
#include "Formats.h"
#include "Layout.h"
#include "Song.h"
#include "Sounds.h"

namespace {

// Counts failed checks across the whole run. main reads it twice: before writing, to decide
// whether anything goes to disk, and at the end, for the exit code after the writes.
int failures = 0;

// Reports a failed condition and carries on, so one run can list several wrong resources. Nothing
// stops here: code after a check must still cope with the bad data.
void check(bool ok, const std::string& what)
{
    if (!ok) {
        std::fprintf(stderr, "kr-resgen: %s\n", what.c_str());
        ++failures;
    }
}

// Compares frames with sizes pairwise, as width then height. A wrong count is one failure, and the
// loop then covers only the indexes both lists have: 9 frames against 10 sizes gives the count
// message and compares frames 0 to 8.
void checkFrames(const std::vector<Canvas>& frames, const std::vector<std::pair<int, int>>& sizes, const char* name)
{
    check(frames.size() == sizes.size(), std::string(name) + ": wrong frame count");
    for (size_t i = 0; i < frames.size() && i < sizes.size(); ++i)
        check(frames[i].w == sizes[i].first && frames[i].h == sizes[i].second,
              std::string(name) + ": frame " + std::to_string(i) + " has the wrong size");
}

// Files are written only when every resource passed its checks, so that a failed run never
// leaves fresh-looking outputs behind for the build to trust.
std::vector<std::pair<std::string, Bytes>> pending;
// Icons wait here as canvases rather than encoded bytes; the palette turns them into RGBA only
// when they are written.
std::vector<std::pair<std::string, Canvas>> pendingPngs;

// Queues the bytes under dir/file and touches no disk; main writes the queue once the failure
// count is known to be zero.
void save(const std::string& dir, const std::string& file, const Bytes& bytes)
{
    pending.push_back({dir + "/" + file, bytes});
}

}  // namespace

// Exit codes: 2 for a wrong argument count, 1 for a source that fails to load, a failed check or a
// failed write, 0 otherwise. Load errors return at once because later steps need the data, while
// shape checks add up in failures.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: kr-resgen <res dir> <out dir>\n");
        return 2;
    }
    const std::string res = argv[1], out = argv[2];
    std::filesystem::create_directories(out);
    std::string err;

    // Loaded first because the pixel maps below are read against this palette.
    ArtPalette pal;
    if (!pal.load(res + "/art/palette.txt", err)) {
        std::fprintf(stderr, "kr-resgen: %s\n", err.c_str());
        return 1;
    }
    PixelMaps maps;
    BitmapFont big, small;
    // Both files load into the same maps object, so drawing code finds digits and icons in one
    // place.
    for (const char* f : {"digits.txt", "icons.txt"}) {
        if (!maps.load(res + "/art/" + f, pal, err)) {
            std::fprintf(stderr, "kr-resgen: %s\n", err.c_str());
            return 1;
        }
    }
    // The || stops at the first font that fails, so err still holds that font's message when it is
    // printed.
    if (!big.load(res + "/art/font7.txt", err) || !small.load(res + "/art/font5.txt", err)) {
        std::fprintf(stderr, "kr-resgen: %s\n", err.c_str());
        return 1;
    }
    // Built only after all four parts have loaded, since each draw function below takes its input
    // from it.
    const ArtContext a{pal, maps, big, small};

    using namespace layout;
    // Images.
    const Canvas background = drawBackground(a);
    checkFrames({background}, {{kBackgroundW, kBackgroundH}}, "background 256");
    // Checked per pixel, so every transparent pixel prints its own line and adds one failure.
    for (uint8_t v : background.px) check(v != kClear, "background 256 has a transparent pixel");
    save(out, "rcdata-256.rle", encodeImageRecord(background));

    const auto captions = drawCaptions(a);
    checkFrames(captions, {{kBackgroundW, kBackgroundH}, {kBackgroundW, kBackgroundH}}, "captions 246");
    save(out, "rcdata-246.rle", encodeFrameSet(captions));

    const Canvas sign = drawLevelSign(a);
    checkFrames({sign}, {{kLevelSignW, kLevelSignH}}, "level sign 284");
    save(out, "rcdata-284.rle", encodeImageRecord(sign));

    const Canvas pause = drawPauseSign(a);
    checkFrames({pause}, {{kPauseW, kPauseH}}, "pause sign 285");
    save(out, "rcdata-285.rle", encodeImageRecord(pause));

    const Canvas warning = drawWarningSign(a);
    checkFrames({warning}, {{kWarnSignW, kWarnSignH}}, "warning sign 287");
    save(out, "rcdata-287.rle", encodeImageRecord(warning));

    const auto signFont = drawSignFont(a);
    // Glyph widths may differ, so checkFrames does not fit here: the count and height are fixed,
    // and a width need only be above zero.
    check(int(signFont.size()) == kSignFontCount, "sign font 288 has the wrong number of frames");
    for (const Canvas& g : signFont) check(g.h == kSignFontH && g.w > 0, "sign font 288 has a frame of the wrong size");
    save(out, "rcdata-288.rle", encodeFrameSet(signFont));

    const Canvas mute = drawMuteMark(a);
    checkFrames({mute}, {{kMuteMarkW, kMuteMarkH}}, "mute mark 286");
    save(out, "rcdata-286.rle", encodeImageRecord(mute));

    const Canvas best = drawBestPlate(a);
    checkFrames({best}, {{kBestPlateW, kBestPlateH}}, "best-score plate 289");
    save(out, "rcdata-289.rle", encodeImageRecord(best));

    const Canvas life = drawLifeIcon(a);
    checkFrames({life}, {{kLifeW, kLifeH}}, "life icon 257");
    save(out, "rcdata-257.rle", encodeImageRecord(life));

    const auto digits = drawDigits(a);
    // Ten copies of one size, so this demands exactly ten frames as well as equal dimensions.
    checkFrames(digits, std::vector<std::pair<int, int>>(10, {kDigitW, kDigitH}), "digits 280");
    for (const Canvas& d : digits)
        for (uint8_t v : d.px) check(v != kClear, "digits 280 must be opaque");
    save(out, "rcdata-280.rle", encodeFrameSet(digits));

    const auto bartender = drawBartenderSet(a);
    // Expected sizes in frame order: one entry per width in kBartenderW, all of the same height,
    // then four glass frames. The encoded set keeps this order, so a new pose width shifts the
    // index of the glass frames.
    std::vector<std::pair<int, int>> bsizes;
    for (int w : kBartenderW) bsizes.push_back({w, kBartenderH});
    for (int i = 0; i < 4; ++i) bsizes.push_back({kGlassW, kGlassH});
    checkFrames(bartender, bsizes, "bartender 282");
    // checkFrames does not stop on a short set, so this guard keeps index 7 in range.
    if (bartender.size() > 7) {
        bool spillClear = true;
        // Scans the columns left of kSpillLeft over the full glass height; a single opaque pixel
        // there clears the flag, and the check after the loops reports it once.
        for (int y = 0; y < kGlassH; ++y)
            for (int x = 0; x < kSpillLeft; ++x) spillClear = spillClear && !bartender[7].opaque(x, y);
        check(spillClear, "bartender 282: the broken full mug reaches into the doorway");
    }
    save(out, "rcdata-282.rle", encodeFrameSet(bartender));

    const auto guests = drawGuests(a);
    checkFrames(guests, std::vector<std::pair<int, int>>(15, {kGuestW, kGuestH}), "guests 283");
    save(out, "rcdata-283.rle", encodeFrameSet(guests));

    save(out, "bitmap-139.bmp", paletteBitmap(pal));

    // Size 32 becomes icon-340.png and 48 becomes icon-341.png. A third size would also get 341
    // from this expression and collide with the 48 one.
    for (int size : {32, 48}) {
        const Canvas icon = drawIcon(a, size);
        pendingPngs.push_back({out + "/icon-" + std::to_string(size == 32 ? 340 : 341) + ".png", icon});
    }
    // The desktop's icons of the program, one drawing per size.
    std::filesystem::create_directories(out + "/icons");
    for (int size : kAppIconSizes) {
        const Canvas icon = drawAppIcon(a, size);
        check(icon.w == size && icon.h == size, "program icon " + std::to_string(size) + " has the wrong size");
        pendingPngs.push_back({out + "/icons/kruglauf-" + std::to_string(size) + ".png", icon});
    }

    // Sounds.
    std::vector<SoundEffect> sounds;
    // The 8000 here is passed to waveFile below as well; change the two together.
    if (!loadSoundRecipes(res + "/sound/effects.txt", 8000, sounds, err)) {
        std::fprintf(stderr, "kr-resgen: %s\n", err.c_str());
        return 1;
    }
    // Wave id and the exact number of samples it must have. Recipes with other ids are ignored.
    const std::pair<int, size_t> wanted[] = {{228, 4072}, {229, 2304}, {230, 956}};
    for (auto [id, n] : wanted) {
        bool found = false;
        // The loop does not stop at a match, so two recipes with the same id would both be checked
        // and queued under one path.
        for (const SoundEffect& s : sounds)
            if (s.id == id) {
                found = true;
                check(s.samples.size() == n, "wave " + std::to_string(id) + " must have " + std::to_string(n) + " samples");
                save(out, "wave-" + std::to_string(id) + ".wav", waveFile(s.samples, 8000));
            }
        check(found, "no recipe for wave " + std::to_string(id));
    }

    // Song.
    std::vector<uint8_t> midi;
    SongStats stats;
    if (!buildSong(res + "/music/song.txt", midi, stats, err)) {
        std::fprintf(stderr, "kr-resgen: %s\n", err.c_str());
        return 1;
    }
    save(out, "rcdata-239.mid", midi);
    // The gate between building and writing: everything above only queued its output, so returning
    // here leaves the existing resource files untouched.
    if (failures) return 1;
    // A failed write goes through check too, so the remaining files are still tried.
    for (const auto& [path, bytes] : pending) check(writeFile(path, bytes), "cannot write " + path);
    for (const auto& [path, icon] : pendingPngs)
        check(writePng(path, icon.w, icon.h, toRgba(icon, pal)), "cannot write " + path);
    std::printf("kr-resgen: %d art colours; song %d events (%d added), last tick %u\n", pal.artCount(),
                stats.keptEvents, stats.padded, stats.lastTick);
    // Looks at the count again because the writes above may have raised it; the summary line is
    // printed even then.
    return failures ? 1 : 0;
}
