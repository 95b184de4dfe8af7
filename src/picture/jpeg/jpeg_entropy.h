// The entropy-coded data of a JPEG scan, as the eighth-size reader reads it: Huffman tables with fast look-ups,
// and a bit reader that takes the stuffed zeros out and counts what it makes up past the data's end.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace lumaret::jpeg {

// A Huffman table: codes of up to 9 bits are looked up at once, longer ones by the canonical code ranges.
struct HuffmanTable {
    static constexpr int kFastBits = 9;
    bool defined = false;
    std::array<std::uint16_t, 1 << kFastBits> fast{};  // (length << 8) | symbol; 0 for a longer code
    // For an AC table, what a block that is stepped over needs: for each 12 bits, the one or two codes at their top
    // whose values fit too, as (bits of the codes and values << 8) | how far they move along the block (64 more at
    // the end of the block, where a second code is not taken); 0 where the first does not fit.
    static constexpr int kSkipBits = 12;
    std::vector<std::uint16_t> skip;
    std::array<int, 17> maxCode{};
    std::array<int, 17> minCode{};
    std::array<int, 17> firstSymbol{};
    std::array<std::uint8_t, 256> symbols{};

    enum class Class { Dc, Ac };

    // Builds the table from the 16 code counts and the symbols of a table definition; false when they do not
    // make a prefix code.
    bool Build(const std::uint8_t* counts, const std::uint8_t* values, int total, Class tableClass);
};

// The natural (row-major) position of each coefficient in the zigzag order the stream uses.
constexpr std::array<std::uint8_t, 64> kNaturalOrder = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                                        12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                                        35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                                        58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

inline std::uint64_t LoadBigEndian64(const std::uint8_t* p) {
    std::uint64_t value;
    std::memcpy(&value, p, sizeof value);
    // Every host of the program is little-endian (x86, x64, ARM64 Windows and the Linux build of the core).
#if defined(_MSC_VER)
    return _byteswap_uint64(value);
#else
    return __builtin_bswap64(value);
#endif
}

inline bool HasByteFF(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    return ((~word - kOnes) & word & kHighBits) != 0;
}

// Where a reader of entropy-coded bytes stands: `count` bits taken in but not used yet (at the top of `bits`), the
// next byte, and how many bytes it has made up past a marker or the end of the data.
struct BitState {
    std::uint64_t bits = 0;
    int count = 0;
    std::size_t pos = 0;
    std::size_t padding = 0;
};

// Takes bytes in one at a time until more than 56 bits are held, with the stuffed zero after each 0xFF byte taken
// out. At a marker or at the end of the data it makes up zero bytes and counts them, so that a stream that runs short
// shows as damage.
inline BitState FillSlowly(const std::uint8_t* data, std::size_t size, BitState s) {
    while (s.count <= 56) {
        std::uint8_t byte = 0;
        if (s.pos < size && data[s.pos] != 0xFF) {
            byte = data[s.pos++];
        } else if (s.pos + 1 < size && data[s.pos + 1] == 0x00) {
            byte = 0xFF;
            s.pos += 2;
        } else {
            ++s.padding;
        }
        s.bits |= static_cast<std::uint64_t>(byte) << (56 - s.count);
        s.count += 8;
    }
    return s;
}

// Takes in eight bytes at once when none of them is 0xFF, the common case; false otherwise.
inline bool FillQuickly(const std::uint8_t* data, std::size_t size, std::uint64_t& bits, int& count, std::size_t& pos) {
    if (size - pos < 8)
        return false;
    const std::uint64_t word = LoadBigEndian64(data + pos);
    if (HasByteFF(word))
        return false;
    const int bytes = (64 - count) >> 3;
    bits |= (word & (~std::uint64_t{0} << (64 - 8 * bytes))) >> count;
    pos += static_cast<std::size_t>(bytes);
    count += 8 * bytes;
    return true;
}

// Takes in at least 32 bits.
inline BitState Fill(const std::uint8_t* data, std::size_t size, BitState s) {
    return FillQuickly(data, size, s.bits, s.count, s.pos) ? s : FillSlowly(data, size, s);
}

// The entropy-coded bytes of a scan as bits.
class BitReader {
public:
    BitReader(const std::uint8_t* data, std::size_t size, std::size_t pos) : data_(data), size_(size) {
        state_.pos = pos;
    }

    // At least 32 bits are ready after this.
    void Ensure() {
        if (state_.count < 32)
            state_ = Fill(data_, size_, state_);
    }
    unsigned Peek(int n) const { return static_cast<unsigned>(state_.bits >> (64 - n)); }
    void Skip(int n) {
        state_.bits <<= n;
        state_.count -= n;
    }
    int Take(int n) {
        const int value = static_cast<int>(Peek(n));
        Skip(n);
        return value;
    }
    // For the hot loops, which hold the state in locals and refill through Fill.
    const std::uint8_t* Data() const { return data_; }
    std::size_t Size() const { return size_; }
    BitState State() const { return state_; }
    void SetState(const BitState& state) { state_ = state; }

    // True while no bit beyond the data has been used.
    bool Intact() const { return state_.padding * 8 <= static_cast<std::size_t>(state_.count); }
    // Steps over the restart marker that must follow; false when there is none.
    bool Restart() {
        if (!Intact())
            return false;
        std::size_t pos = state_.pos;
        state_ = BitState{};
        if (pos >= size_ || data_[pos] != 0xFF)
            return false;
        while (pos < size_ && data_[pos] == 0xFF)
            ++pos;
        if (pos >= size_ || data_[pos] < 0xD0 || data_[pos] > 0xD7)
            return false;
        state_.pos = pos + 1;
        return true;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    BitState state_;
};

// The next symbol of `table`; -1 for a code the table does not hold. Needs 16 bits ready.
inline int DecodeSymbol(BitReader& bits, const HuffmanTable& table) {
    const std::uint16_t entry = table.fast[bits.Peek(HuffmanTable::kFastBits)];
    if (entry) {
        bits.Skip(entry >> 8);
        return entry & 0xFF;
    }
    for (int length = HuffmanTable::kFastBits + 1; length <= 16; ++length) {
        const int code = static_cast<int>(bits.Peek(length));
        if (code <= table.maxCode[length]) {
            bits.Skip(length);
            const int index = table.firstSymbol[length] + code - table.minCode[length];
            return index < 256 ? table.symbols[static_cast<std::size_t>(index)] : -1;
        }
    }
    return -1;
}

// A coefficient's value from its `size` bits, as the stream codes it (the low half of each range is negative).
inline int Extend(int value, int size) {
    return value < (1 << (size - 1)) ? value - (1 << size) + 1 : value;
}

// Reads a DC difference into `predictor`. Needs 32 bits ready.
bool ReadDc(BitReader& bits, const HuffmanTable& table, int& predictor);

// The symbol of a code longer than the fast table's from the top of `bits`; -1 for a code the table does not hold.
inline int LongSymbol(std::uint64_t bits, const HuffmanTable& table, int& length) {
    for (length = HuffmanTable::kFastBits + 1; length <= 16; ++length) {
        const int code = static_cast<int>(bits >> (64 - length));
        if (code <= table.maxCode[length]) {
            const int index = table.firstSymbol[length] + code - table.minCode[length];
            return index < 256 ? table.symbols[static_cast<std::size_t>(index)] : -1;
        }
    }
    return -1;
}

// Reads one block of a sequential scan: its DC difference into `predictor`, then its AC coefficients, handing each
// one's zigzag index and value to `sink` when kValues is set and stepping over them otherwise. The bit buffer is held
// in locals here, the hottest loop of the reader, and given back to the reader for each refill.
template <bool kValues, typename Sink>
bool ReadBlock(BitReader& reader, const HuffmanTable& dcTable, const HuffmanTable& table, int& predictor, Sink&& sink) {
    reader.Ensure();
    BitState state = reader.State();
    std::uint64_t bits = state.bits;
    int count = state.count;
    std::size_t pos = state.pos;
    const std::uint8_t* data = reader.Data();
    const std::size_t dataSize = reader.Size();
    {
        int length;
        const std::uint16_t entry = dcTable.fast[static_cast<std::size_t>(bits >> (64 - HuffmanTable::kFastBits))];
        const int size = entry ? entry & 0xFF : LongSymbol(bits, dcTable, length);
        if (entry)
            length = entry >> 8;
        if (size < 0 || size > 11)
            return false;
        if (size) {
            const int diff = Extend(static_cast<int>((bits << length) >> (64 - size)), size);
            // A damaged stream must not run the predictor out of range; real ones stay within +-2048.
            predictor = std::clamp(predictor + diff, -32768, 32767);
        }
        bits <<= length + size;
        count -= length + size;
    }
    for (int k = 1; k < 64;) {
        if (count < 32 && !FillQuickly(data, dataSize, bits, count, pos)) {
            state.bits = bits;
            state.count = count;
            state.pos = pos;
            state = FillSlowly(data, dataSize, state);
            bits = state.bits;
            count = state.count;
            pos = state.pos;
        }
        // Stepping over, two codes at a time while no first code can reach the block's end (a run moves 16 at most).
        // A damaged run past the end is not checked here, as it harms nothing.
        if (!kValues && k < 48) {
            const std::uint16_t step = table.skip[static_cast<std::size_t>(bits >> (64 - HuffmanTable::kSkipBits))];
            if (step) {
                bits <<= step >> 8;
                count -= step >> 8;
                k += step & 0xFF;
                continue;
            }
        }
        int symbol;
        int length;
        const std::uint16_t entry = table.fast[static_cast<std::size_t>(bits >> (64 - HuffmanTable::kFastBits))];
        if (entry) {
            symbol = entry & 0xFF;
            length = entry >> 8;
        } else {
            symbol = LongSymbol(bits, table, length);
            if (symbol < 0)
                return false;
        }
        const int run = symbol >> 4;
        const int size = symbol & 15;
        if (size == 0) {
            bits <<= length;
            count -= length;
            if (run != 15)
                break;  // end of block
            k += 16;
            continue;
        }
        k += run;
        if (k > 63)
            return false;
        if constexpr (kValues)
            sink(k, Extend(static_cast<int>((bits << length) >> (64 - size)), size));
        bits <<= length + size;
        count -= length + size;
        ++k;
    }
    state.bits = bits;
    state.count = count;
    state.pos = pos;
    reader.SetState(state);
    return true;
}

}  // namespace lumaret::jpeg
