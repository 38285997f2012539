// Builds "hgf/rle" records of solid frames for the game tests, beside the shell's dialog templates.
#include "support/TestResources.h"

#include <iterator>
#include <string_view>
#include <vector>

#include "res/ResourceTable.h"
#include "support/TestFiles.h"

namespace testres {
namespace {
// Writes picture bytes into vectors and hands them, with the dialog texts, to the resource table.
// PutRecord encodes one frame; FrameSetBytes puts a frame count before a row of records, while
// Single gives a bare record with no count. Install keeps the bytes in function-local statics,
// because the table entries hold just pointers and sizes. Those buffers are built on the first
// call, whereas the table itself is filled anew on each call.
void PutU16(std::vector<uint8_t>& out, int v)
{
    // High byte first: a width of 424 is 0x01A8 and goes out as 0x01, 0xA8.
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v & 0xFF));
}

// One record: the magic, the size, escape byte 0 and runs of `colour`.
void PutRecord(std::vector<uint8_t>& out, int width, int height, uint8_t colour)
{
    for (char c : std::string_view("hgf/rle")) out.push_back(uint8_t(c));
    // A zero byte closes the magic, which makes it eight bytes long.
    out.push_back(0);
    PutU16(out, width);
    PutU16(out, height);
    out.push_back(0);
    // A run's length must fit in one byte, so the pixels are cut into runs of at most 255. They
    // are counted over the whole frame, so a run may cross row ends: 424 x 300 is 127200 pixels,
    // giving 498 full runs and a last one of 210.
    for (long left = long(width) * height; left > 0; left -= 255) {
        out.push_back(0);
        out.push_back(colour);
        out.push_back(uint8_t(left > 255 ? 255 : left));
    }
}

struct Frame {
    int width, height;
    uint8_t colour = kFrameColour;
};

std::vector<uint8_t> FrameSetBytes(const std::vector<Frame>& frames)
{
    std::vector<uint8_t> out;
    // The count has to match the number of records that follow, so both are taken from the same
    // list.
    PutU16(out, int(frames.size()));
    for (const Frame& f : frames) PutRecord(out, f.width, f.height, f.colour);
    return out;
}

std::vector<uint8_t> Repeat(int count, int w, int h, uint8_t colour = kFrameColour)
{
    // The vector constructor copies one Frame `count` times, so the frames are identical.
    return FrameSetBytes(std::vector<Frame>(size_t(count), Frame{w, h, colour}));
}

std::vector<uint8_t> Single(int w, int h, uint8_t colour)
{
    std::vector<uint8_t> b;
    PutRecord(b, w, h, colour);
    return b;
}
}  // namespace

void Install(std::span<const ResourceEntry> extra)
{
    // These statics are not changed after the first call; resizing one would leave the pointers in
    // `pictures` dangling.
    static std::vector<uint8_t> overlays = Repeat(2, 424, 300);
    static std::vector<uint8_t> barPicture = Single(424, 300, kBarColour);
    static std::vector<uint8_t> icon = Single(18, 19, kIconColour);
    static std::vector<uint8_t> sign = Single(136, 70, kSignColour);
    static std::vector<uint8_t> pauseSign = Single(220, 104, kPauseSignColour);
    static std::vector<uint8_t> muteMark = Single(21, 17, kMuteMarkColour);
    static std::vector<uint8_t> warnSign = Single(232, 72, kWarnSignColour);
    static std::vector<uint8_t> signFont = Repeat(224, 6, 18, kGlyphColour);
    static std::vector<uint8_t> bestPlate = Single(150, 31, kBestPlateColour);
    static std::vector<uint8_t> digits = Repeat(10, 12, 15, kDigitColour);
    // Nine frames: five poses of differing width in the default colour, then four glasses of 54 x
    // 41 in their own.
    static std::vector<uint8_t> bartender = FrameSetBytes({{66, 104}, {75, 104}, {52, 104}, {71, 104}, {60, 104},
            {54, 41, kGlassColour}, {54, 41, kGlassColour}, {54, 41, kGlassColour}, {54, 41, kGlassColour}});
    static std::vector<uint8_t> guests = Repeat(15, 64, 72);
    // readWholeFile gives an empty string for a file it cannot open, so a missing template shows
    // up as an entry of size 0, not as an error here.
    static const std::string dialog129 = readWholeFile(sourceFile("res/ui/dialog-129.txt"));
    static const std::string dialog131 = readWholeFile(sourceFile("res/ui/dialog-131.txt"));
    static const std::string dialog135 = readWholeFile(sourceFile("res/ui/dialog-135.txt"));
    static const std::string dialog380 = readWholeFile(sourceFile("res/ui/dialog-380.txt"));
    static const std::string dialog136 = readWholeFile(sourceFile("res/ui/dialog-136.txt"));
    static const std::string dialog137 = readWholeFile(sourceFile("res/ui/dialog-137.txt"));
    // Takes the string by reference, since a pointer into a by-value copy would be dead on return.
    const auto text = [](const std::string& t) { return reinterpret_cast<const uint8_t*>(t.data()); };
    static const ResourceEntry pictures[] = {
        {ResourceType::RcData, 246, overlays.data(), overlays.size()},
        {ResourceType::RcData, 256, barPicture.data(), barPicture.size()},
        {ResourceType::RcData, 257, icon.data(), icon.size()},
        {ResourceType::RcData, 280, digits.data(), digits.size()},
        {ResourceType::RcData, 282, bartender.data(), bartender.size()},
        {ResourceType::RcData, 283, guests.data(), guests.size()},
        {ResourceType::RcData, 284, sign.data(), sign.size()},
        {ResourceType::Dialog, 129, text(dialog129), dialog129.size()},
        {ResourceType::Dialog, 131, text(dialog131), dialog131.size()},
        {ResourceType::Dialog, 135, text(dialog135), dialog135.size()},
        {ResourceType::Dialog, 380, text(dialog380), dialog380.size()},
        {ResourceType::RcData, 285, pauseSign.data(), pauseSign.size()},
        {ResourceType::RcData, 286, muteMark.data(), muteMark.size()},
        {ResourceType::RcData, 287, warnSign.data(), warnSign.size()},
        {ResourceType::RcData, 288, signFont.data(), signFont.size()},
        {ResourceType::Dialog, 136, text(dialog136), dialog136.size()},
        {ResourceType::Dialog, 137, text(dialog137), dialog137.size()},
        {ResourceType::RcData, 289, bestPlate.data(), bestPlate.size()},
    };
    static std::vector<ResourceEntry> table;
    // assign throws out what an earlier call left, so `extra` entries do not pile up from test to
    // test. The new ones go in after the built-in entries; their bytes are not copied.
    table.assign(std::begin(pictures), std::end(pictures));
    table.insert(table.end(), extra.begin(), extra.end());
    installResources(table);
}
}  // namespace testres
