// Integer holders stored with a check word, so that a value changed from outside is noticed.
#pragma once
#include <cstdint>

#include "engine/Globals.h"
#include "engine/SceneNode.h"

class CheckedCounter : public SceneNode {
public:
    CheckedCounter();
    ~CheckedCounter() override = default;

    // Each operation checks the stored pair first; a failed check sets global::tamperFlag and the
    // operation still does its work.
    void Set(int32_t v);
    int32_t Get();
    void Add(int32_t d);
    // Copies the stored pair into the caller's words and keeps it there from now on.
    void BindStorage(uint32_t* valueWord, uint32_t* checkWord);

    // The encoding, fixed for every run (the score server shares it).
    static uint32_t Encode(int32_t v);
    static int32_t Decode(uint32_t word);
    static uint32_t CheckOf(uint32_t word);

    uint32_t valueWord() const { return *valueStorage_; }
    uint32_t checkWord() const { return *checkStorage_; }

private:
    void Verify();
    void Store(int32_t v);

    uint32_t value_;
    uint32_t check_;
    uint32_t* valueStorage_;
    uint32_t* checkStorage_;
};
