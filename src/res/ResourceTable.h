// The program's embedded resources: a table of (type, id, bytes) linked into the executable.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

// StringTable: id 0 the German table, id 1 the English table (Latin-1 text).
enum class ResourceType { RcData, Wave, Bitmap, Menu, Dialog, Icon, StringTable };

struct ResourceEntry {
    ResourceType type;
    int id;
    const uint8_t* data;
    size_t size;
};

// Makes `entries` the table that findResource searches (the entries must outlive their use).
// The executables install the generated table at start; tests install their own.
void installResources(std::span<const ResourceEntry> entries);
// The bytes of a resource, or an empty span when the table has none of that type and id.
std::span<const uint8_t> findResource(ResourceType type, int id);

// Installs the table generated at build time (library kruglauf_resources).
void installBuiltinResources();
