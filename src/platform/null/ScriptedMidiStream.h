// A MIDI stream without sound for tests: records every call and finishes buffers when told.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "platform/MidiStream.h"

class ScriptedMidiStream : public MidiStream {
public:
    bool open(Callback callback, void* instance) override;
    bool setTimeDivision(uint16_t division) override;
    bool prepare(MidiStreamBuffer* buffer) override;
    bool queue(MidiStreamBuffer* buffer) override;
    bool unprepare(MidiStreamBuffer* buffer) override;
    bool restart() override;
    bool stop() override;
    void close() override;
    void setVolume(float gain) override { volume = gain; }

    // Plays the front buffer to its end and reports it done, as the service's thread would.
    // False when nothing is queued or the stream is not running.
    bool finishBuffer();

    bool failOpen = false;
    bool failTimeDivision = false;

    bool isOpen = false;
    bool running = false;
    uint16_t division = 0;
    float volume = 1.0f;
    std::deque<MidiStreamBuffer*> queued;
    // Every buffer handed to queue(), in order, for the whole life of the fake.
    std::vector<MidiStreamBuffer*> queueLog;
    // One word per call: "open", "division", "prepare", "queue", "unprepare", "restart", "stop", "close".
    std::vector<std::string> calls;
    int opens = 0;

private:
    Callback callback_ = nullptr;
    void* instance_ = nullptr;
};
