#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace stillwave {

// Little-endian reads from a block of untrusted bytes. A read past the end yields 0 and leaves
// the reader failed for good, so a header can be read field by field and checked once with Ok().
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> data, std::size_t offset = 0)
        : data_(data), offset_(offset), ok_(offset <= data.size())
    {
    }

    bool Ok() const { return ok_; }
    std::size_t Offset() const { return offset_; }
    std::size_t Remaining() const { return ok_ ? data_.size() - offset_ : 0; }

    std::uint8_t U8() { return static_cast<std::uint8_t>(Take(1)); }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Take(2)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Take(4)); }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }

    void Skip(std::size_t count)
    {
        if (count > Remaining())
            ok_ = false;
        else
            offset_ += count;
    }

    // The next `count` bytes; empty (and failed) when fewer remain.
    std::span<const std::uint8_t> Bytes(std::size_t count)
    {
        if (count > Remaining()) {
            ok_ = false;
            return {};
        }
        const auto bytes = data_.subspan(offset_, count);
        offset_ += count;
        return bytes;
    }

private:
    std::uint64_t Take(std::size_t count)
    {
        if (count > Remaining()) {
            ok_ = false;
            return 0;
        }
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < count; ++i)
            value |= std::uint64_t{data_[offset_ + i]} << (8 * i);
        offset_ += count;
        return value;
    }

    std::span<const std::uint8_t> data_;
    std::size_t offset_;
    bool ok_;
};

// Little-endian appends for encoders.
class ByteWriter {
public:
    explicit ByteWriter(std::string& out) : out_(out) {}

    void U8(std::uint32_t value) { out_.push_back(static_cast<char>(value & 0xFF)); }
    void U16(std::uint32_t value)
    {
        U8(value);
        U8(value >> 8);
    }
    void U32(std::uint32_t value)
    {
        U16(value);
        U16(value >> 16);
    }
    void Zeros(std::size_t count) { out_.append(count, '\0'); }

private:
    std::string& out_;
};

}  // namespace stillwave
