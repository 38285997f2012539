// Image records and frame sets from hostile bytes: the reader, the masks, the run table and the blitter.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/FrameSet.h"
#include "gfx/Image.h"
#include "res/ByteReader.h"
#include "res/ResourceTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 24)) return 0;

    // The whole input as a frame-set resource, as the game loads its pictures. A count in the
    // tens of thousands only repeats default frames (a damaged record does not move the reader)
    // and slows every run to seconds, so the copy's count is kept below 64 (the game's sets hold
    // at most a dozen).
    std::vector<uint8_t> set(data, data + size);
    if (set.size() >= 2) {
        set[0] = 0;
        set[1] &= 63;
    }
    const ResourceEntry entry{ResourceType::RcData, 1, set.data(), set.size()};
    installResources({&entry, 1});
    FrameSet frames;
    frames.load(1);

    // Every frame drawn at a few places that cross each edge of a frame-buffer-sized target.
    Image target;
    target.resize(420, 300);
    const int offsets[][2] = {{0, 0}, {-7, -3}, {400, 290}, {-100, 150}, {13, -60}};
    for (int i = 0; i < frames.count() && i < 64; ++i) {
        Image* f = frames.frame(i);
        if (!f) continue;
        for (const auto& o : offsets) target.blit(*f, o[0] + f->width / 3, o[1]);
        target.blit(*f, -f->width / 2, -f->height / 2);
    }
    installResources({});

    // The same bytes as a stream of single records read one after the other.
    ByteReader reader;
    reader.openBytes(data, static_cast<int32_t>(size));
    for (int n = 0; n < 64 && reader.remaining() > 0; ++n) {
        Image image;
        if (!image.readRecord(reader)) {
            reader.skip(1);
            continue;
        }
        image.buildMasks();
        image.buildRunTable();
        target.blit(image, 5, 5);
    }
    return 0;
}
