// Checked counters: the value word is the value XOR a fixed key, the check word a mix of the
// value word, so a value word changed from outside no longer matches its check word.
#include "engine/CheckedCounter.h"

#include "engine/CounterWords.h"

uint8_t global::tamperFlag = 0;

uint32_t CheckedCounter::Encode(int32_t v) { return counter_words::Encode(v); }

int32_t CheckedCounter::Decode(uint32_t word) { return counter_words::Decode(word); }

uint32_t CheckedCounter::CheckOf(uint32_t word) { return counter_words::CheckOf(word); }

CheckedCounter::CheckedCounter() : valueStorage_(&value_), checkStorage_(&check_) { Store(0); }

void CheckedCounter::Verify()
{
    if (CheckOf(*valueStorage_) != *checkStorage_) global::tamperFlag = 1;
}

void CheckedCounter::Store(int32_t v)
{
    const uint32_t word = Encode(v);
    *valueStorage_ = word;
    *checkStorage_ = CheckOf(word);
}

void CheckedCounter::Set(int32_t v)
{
    Verify();
    Store(v);
}

int32_t CheckedCounter::Get()
{
    Verify();
    return Decode(*valueStorage_);
}

void CheckedCounter::Add(int32_t d)
{
    Verify();
    // Wraps like the 32-bit arithmetic it stands for, without signed overflow.
    Store(static_cast<int32_t>(static_cast<uint32_t>(Decode(*valueStorage_)) + static_cast<uint32_t>(d)));
}

void CheckedCounter::BindStorage(uint32_t* valueWord, uint32_t* checkWord)
{
    Verify();
    if (!valueWord || !checkWord) return;
    *valueWord = *valueStorage_;
    *checkWord = *checkStorage_;
    valueStorage_ = valueWord;
    checkStorage_ = checkWord;
}
