#include "net/Base64.h"

#include <array>

namespace stillwave {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> MakeDecodeTable()
{
    std::array<std::int8_t, 256> table{};
    for (auto& value : table)
        value = -1;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}

constexpr std::array<std::int8_t, 256> kDecode = MakeDecodeTable();

// Writes characters into a bounded buffer, keeping the count of data characters on the line.
class LineWriter {
public:
    LineWriter(char* out, std::size_t capacity, bool breakLines)
        : out_(out), capacity_(capacity), breakLines_(breakLines)
    {
    }

    bool Data(char c)
    {
        if (!Put(c))
            return false;
        if (breakLines_ && ++onLine_ >= Base64::kLineLength && capacity_ - written_ >= 3) {
            Put('\r');
            Put('\n');
            onLine_ = 0;
        }
        return true;
    }
    bool Put(char c)
    {
        if (written_ >= capacity_)
            return false;
        out_[written_++] = c;
        return true;
    }
    std::size_t Written() const { return written_; }

private:
    char* out_;
    std::size_t capacity_;
    bool breakLines_;
    std::size_t written_ = 0;
    std::size_t onLine_ = 0;
};

std::size_t EncodeInto(LineWriter& writer, const void* data, std::size_t length)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const std::uint32_t group = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) {
            if (!writer.Data(kAlphabet[(group >> shift) & 0x3F]))
                return writer.Written();
        }
    }
    const std::size_t rest = length - i;
    if (rest == 0)
        return writer.Written();
    std::uint32_t group = bytes[i] << 16;
    if (rest == 2)
        group |= bytes[i + 1] << 8;
    const int characters = rest == 1 ? 2 : 3;
    for (int k = 0; k < characters; ++k) {
        if (!writer.Data(kAlphabet[(group >> (18 - 6 * k)) & 0x3F]))
            return writer.Written();
    }
    for (int k = characters; k < 4; ++k) {
        if (!writer.Put('='))
            break;
    }
    return writer.Written();
}

// Bytes given by `count` sextets of `group` (left-aligned in 24 bits): 4 -> 3, 3 -> 2, 2 -> 1.
std::size_t GroupBytes(int count)
{
    return count > 1 ? static_cast<std::size_t>(count - 1) : 0;
}

}  // namespace

std::size_t Base64::Encode(char* out, std::size_t capacity, const void* data, std::size_t length)
{
    if (out == nullptr || (data == nullptr && length != 0))
        return 0;
    LineWriter writer(out, capacity, true);
    return EncodeInto(writer, data, length);
}

std::size_t Base64::EncodedLength(std::size_t length)
{
    const std::size_t rest = length % 3;
    const std::size_t dataCharacters = length / 3 * 4 + (rest == 0 ? 0 : rest + 1);
    const std::size_t padding = rest == 0 ? 0 : 3 - rest;
    return dataCharacters + padding + dataCharacters / kLineLength * 2;
}

std::string Base64::Encode(std::string_view data)
{
    // One spare character so that a final line break has its room, as inside a message.
    std::string out(EncodedLength(data.size()) + 1, '\0');
    out.resize(Encode(out.data(), out.size(), data.data(), data.size()));
    return out;
}

std::string Base64::EncodeLine(std::string_view data)
{
    std::string out((data.size() + 2) / 3 * 4, '\0');
    LineWriter writer(out.data(), out.size(), false);
    out.resize(EncodeInto(writer, data.data(), data.size()));
    return out;
}

bool Base64::Decode(const char* text, std::size_t* textLength, std::uint8_t* out,
                    std::size_t* outLength, bool* endSeen)
{
    const std::size_t length = (text != nullptr && textLength != nullptr) ? *textLength : 0;
    const std::size_t room = (out != nullptr && outLength != nullptr) ? *outLength : 0;
    std::size_t consumed = 0;
    std::size_t written = 0;
    std::uint32_t group = 0;
    int count = 0;
    bool fits = true;
    if (endSeen != nullptr)
        *endSeen = false;

    for (std::size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '=') {
            const std::size_t bytes = GroupBytes(count);
            if (room - written < bytes) {
                fits = false;
                break;
            }
            group <<= 6 * (4 - count);
            for (std::size_t k = 0; k < bytes; ++k)
                out[written++] = static_cast<std::uint8_t>(group >> (16 - 8 * k));
            consumed = i + 1;
            if (endSeen != nullptr)
                *endSeen = true;
            break;
        }
        const std::int8_t value = kDecode[static_cast<unsigned char>(c)];
        if (value < 0)
            continue;
        group = group << 6 | static_cast<std::uint32_t>(value);
        if (++count < 4)
            continue;
        if (room - written < 3) {
            fits = false;
            break;
        }
        for (int k = 0; k < 3; ++k)
            out[written++] = static_cast<std::uint8_t>(group >> (16 - 8 * k));
        consumed = i + 1;
        group = 0;
        count = 0;
    }
    if (textLength != nullptr)
        *textLength = consumed;
    if (outLength != nullptr)
        *outLength = written;
    return fits;
}

std::string Base64::Decode(std::string_view text)
{
    std::string padded(text);
    padded.push_back('=');
    std::string out(padded.size() / 4 * 3 + 3, '\0');
    std::size_t textLength = padded.size();
    std::size_t outLength = out.size();
    bool endSeen = false;
    Decode(padded.data(), &textLength, reinterpret_cast<std::uint8_t*>(out.data()), &outLength,
           &endSeen);
    out.resize(outLength);
    return out;
}

}  // namespace stillwave
