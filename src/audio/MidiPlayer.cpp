// Standard MIDI File reader and the looping stream player.
#include "audio/MidiPlayer.h"

#include <algorithm>

namespace {

// A position in the file image that never reads past its end; `bad` marks an attempt to.
struct Cursor {
    const uint8_t* bytes;
    size_t size;
    size_t& position;
    bool bad = false;

    bool have(size_t count) const { return position <= size && count <= size - position; }
    uint8_t peek()
    {
        if (!have(1)) {
            bad = true;
            return 0;
        }
        return bytes[position];
    }
    uint8_t next()
    {
        uint8_t b = peek();
        if (!bad) ++position;
        return b;
    }
    void skip(size_t count)
    {
        if (!have(count)) {
            bad = true;
            position = size;
            return;
        }
        position += count;
    }
};

// A variable-length number of at most four bytes (the file format's limit); a longer one, like
// one cut off by the end of the data, marks the cursor bad.
uint32_t ReadVarLen(Cursor& in)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t b = in.next();
        if (in.bad) return value;
        value = (value << 7) | (b & 0x7F);
        if (b < 0x80) return value;
    }
    in.bad = true;
    return value;
}

}  // namespace

MidiPlayer::MidiPlayer(MidiStream* stream) : stream_(stream) {}

MidiPlayer::~MidiPlayer() { Stop(); }

MidiPlayer::State MidiPlayer::Load(const uint8_t* bytes, size_t size)
{
    if (state() == Failed) return Failed;
    Stop();
    events.clear();
    buffers.clear();
    playerState.store(Failed);

    static const uint8_t magic[4] = {'M', 'T', 'h', 'd'};
    if (!bytes || size < 14 || !std::equal(magic, magic + 4, bytes)) return Failed;
    // The header length and the format are not needed: the tracks are merged by time either way.
    unsigned trackCount = (unsigned(bytes[10]) << 8) | bytes[11];
    timeDivision = uint16_t((unsigned(bytes[12]) << 8) | bytes[13]);

    size_t position = 14;
    for (unsigned track = 0; track < trackCount && position < size; ++track) {
        if (size - position < 8) break;
        position += 8;  // chunk id and length: the track ends at its end-of-track event instead
        while (ReadTrackEvent(bytes, size, position)) {
        }
    }
    if (events.empty()) return Failed;

    if (events.size() > 1) {
        std::stable_sort(events.begin(), events.end(),
                         [](const MidiStreamEvent& a, const MidiStreamEvent& b) { return a.deltaTime < b.deltaTime; });
        for (size_t i = events.size() - 1; i > 0; --i) events[i].deltaTime -= events[i - 1].deltaTime;
    }
    playerState.store(Loaded);
    return Loaded;
}

bool MidiPlayer::ReadTrackEvent(const uint8_t* bytes, size_t size, size_t& position)
{
    Cursor in{bytes, size, position};
    uint32_t delta = ReadVarLen(in);
    if (in.bad) return false;
    MidiReaderState& rs = readerState;
    rs.runningTime += delta;
    const uint32_t t = rs.runningTime;

    uint8_t status = in.peek();
    if (in.bad) return false;
    if (status >= 0x80) {
        rs.runningStatus = status;
        in.next();
    } else {
        status = rs.runningStatus;
    }
    const uint8_t kind = (status >= 0x80 && status <= 0xEF) ? uint8_t(status & 0xF0) : status;

    switch (kind) {
    case 0x80: case 0x90: case 0xA0: case 0xB0: case 0xE0: {
        if (!in.have(2)) return false;
        uint32_t d1 = in.next(), d2 = in.next();
        events.push_back({t, 0, status | (d1 << 8) | (d2 << 16)});
        return true;
    }
    case 0xC0: case 0xD0: {
        if (!in.have(1)) return false;
        uint32_t d1 = in.next();
        events.push_back({t, 0, status | (d1 << 8)});
        return true;
    }
    case 0xF0: case 0xF1: case 0xF2: case 0xF3: case 0xF4: case 0xF5: case 0xF6: case 0xF7: {
        uint32_t length = ReadVarLen(in);
        if (in.bad) return false;
        in.skip(length);
        return !in.bad;
    }
    case 0xFF: {
        uint8_t type = in.next();
        uint32_t length = ReadVarLen(in);
        if (in.bad) return false;
        if (type == 0x2F) {
            rs.runningTime = 0;
            return false;
        }
        if (type == 0x51) {
            if (!in.have(3)) return false;
            const uint8_t* p = bytes + position;
            uint32_t tempo = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
            events.push_back({t, 0, (MidiEventKind::Tempo << 24) | tempo});
        }
        in.skip(length);
        return !in.bad;
    }
    case 0xF8: case 0xFA: case 0xFB: case 0xFC: case 0xFE:
        return true;
    default:
        // 0xF9, 0xFD, or a data byte before any status: the track ends here.
        return false;
    }
}

void MidiPlayer::Play()
{
    const int32_t s = playerState.load();
    if (s != Loaded && s != Stopped) return;
    // Playing must be visible to the callback before the stream can produce one.
    playerState.store(Playing);
    if (!OpenStream()) playerState.store(Failed);
    PrepareBuffers();
    if (state() != Playing) return;
    nextBuffer = 0;
    OnBufferDone(MidiMessage::Done, this, nullptr);
    stream_->restart();
}

void MidiPlayer::Stop()
{
    if (state() == Playing) {
        // Stopped first: the completions that stopping the stream produces must queue nothing.
        playerState.store(Stopped);
        ReleaseStream();
    }
    if (state() == Failed) ReleaseStream();
}

void MidiPlayer::OnBufferDone(uint32_t message, void* instance, MidiStreamBuffer*)
{
    auto* self = static_cast<MidiPlayer*>(instance);
    if (message != MidiMessage::Done || self->playerState.load() != Playing) return;
    if (self->buffers.empty()) return;
    self->stream_->queue(&self->buffers[self->nextBuffer]);
    if (++self->nextBuffer == self->buffers.size()) self->nextBuffer = 0;
}

bool MidiPlayer::OpenStream()
{
    if (!stream_ || !stream_->open(&MidiPlayer::OnBufferDone, this)) return false;
    streamOpen_ = true;
    return stream_->setTimeDivision(timeDivision);
}

void MidiPlayer::PrepareBuffers()
{
    if (state() == Failed) return;
    buffers.clear();
    for (size_t first = 0; first < events.size(); first += EventsPerBuffer) {
        const size_t count = std::min(EventsPerBuffer, events.size() - first);
        MidiStreamBuffer header;
        header.data = &events[first];
        header.bufferLength = header.bytesRecorded = uint32_t(count * sizeof(MidiStreamEvent));
        buffers.push_back(header);
    }
    for (MidiStreamBuffer& header : buffers) stream_->prepare(&header);
}

void MidiPlayer::UnprepareBuffers()
{
    for (MidiStreamBuffer& header : buffers) stream_->unprepare(&header);
    buffers.clear();
}

void MidiPlayer::ReleaseStream()
{
    if (!streamOpen_) return;
    stream_->stop();
    UnprepareBuffers();
    stream_->close();
    streamOpen_ = false;
}
