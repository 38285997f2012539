// The one way to the bytes of a named piece of data: an embedded RCDATA resource, else a file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class ByteReader {
public:
    ByteReader() = default;
    virtual ~ByteReader() = default;
    ByteReader(const ByteReader&) = delete;
    ByteReader& operator=(const ByteReader&) = delete;

    // Numeric resource id: the RCDATA resource of that id (ids never name files).
    bool open(int resourceId);
    // A name: the RCDATA resource whose id is that decimal number, else the file of that name.
    bool open(const std::string& name);
    // Wraps caller bytes (borrowed; they must outlive the reader). For tests and parsers.
    void openBytes(const uint8_t* data, int32_t size);
    // Only the file `path` (no resource lookup): it must exist and be non-empty; read whole.
    bool openFile(const std::string& path);

    void reset();
    bool matchString(const char* text);
    // Past the end the missing bytes read as 0 and the end flag is set.
    uint16_t readU16BE();
    uint8_t readByte();
    // Moves past up to n bytes (never beyond the end), as n readByte calls would.
    void skip(int32_t n);
    const uint8_t* current() const;
    int32_t size() const { return size_; }
    int32_t position() const { return position_; }
    int32_t remaining() const { return size_ - position_; }
    bool endFlag() const { return endFlag_; }

private:
    bool endFlag_ = true;
    bool borrowed_ = true;
    int32_t position_ = 0;
    int32_t size_ = 0;
    const uint8_t* data_ = nullptr;
    std::vector<uint8_t> owned_;
};
