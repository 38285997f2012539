// A key-value store in memory (tests and the headless runner).
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/KeyValueStore.h"

// In-memory store; `usable` and `writable` let tests make it fail.
class MemoryKeyValueStore : public KeyValueStore {
public:
    bool open() override { return usable; }
    std::optional<Value> read(const std::string& name) override;
    bool write(const std::string& name, const Value& value) override;
    std::optional<std::string> takeProblem() override { return std::exchange(problem, std::nullopt); }

    bool usable = true;
    bool writable = true;
    std::optional<std::string> problem;  // told once, as a writer that found the disk full
    std::vector<std::pair<std::string, Value>> values;
};
