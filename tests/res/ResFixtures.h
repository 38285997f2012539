// Resource tables and a throwaway working directory for tests that read resources or files.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "res/ResourceTable.h"

namespace restest {

using Bytes = std::vector<uint8_t>;

// Installs a table whose bytes live as long as this object; restores an empty table afterwards.
class ResourceFixture {
public:
    ~ResourceFixture() { installResources({}); }
    // Returns the stored bytes (their address is what a borrowing reader sees).
    const Bytes& add(ResourceType type, int id, Bytes bytes)
    {
        items_.push_back({type, id, std::move(bytes)});
        entries_.clear();
        for (const Item& it : items_) entries_.push_back({it.type, it.id, it.bytes.data(), it.bytes.size()});
        installResources(entries_);
        return items_.back().bytes;
    }

private:
    struct Item {
        ResourceType type;
        int id;
        Bytes bytes;
    };
    std::vector<Item> items_;
    std::vector<ResourceEntry> entries_;
};

// A fresh temporary directory that is the working directory while the object lives.
class TempCwd {
public:
    TempCwd()
    {
        old_ = std::filesystem::current_path();
        std::string tmpl = (std::filesystem::temp_directory_path() / "kr_res_XXXXXX").string();
        dir_ = mkdtemp(tmpl.data());
        std::filesystem::current_path(dir_);
    }
    ~TempCwd()
    {
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    void write(const std::string& name, const Bytes& bytes) const
    {
        FILE* f = std::fopen((dir_ / name).c_str(), "wb");
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::filesystem::path path(const std::string& name) const { return dir_ / name; }

private:
    std::filesystem::path old_, dir_;
};

}  // namespace restest
