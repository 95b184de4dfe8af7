/*
 * Builds the lookup tables for a JPEG Huffman code and reads DC differences through such a table.
 * Build assigns the codes in canonical order and fills a direct lookup for the short ones; for AC
 * tables it then derives from that lookup a second one, which steps over coefficients without
 * working out their values.
 */
#include "picture/jpeg/jpeg_entropy.h"

#include <algorithm>

namespace lumaret::jpeg {

bool HuffmanTable::Build(const std::uint8_t* counts, const std::uint8_t* values, int total, Class tableClass) {
    fast.fill(0);
    std::memcpy(symbols.data(), values, static_cast<std::size_t>(total));
    int code = 0;
    int k = 0;
    for (int length = 1; length <= 16; ++length) {
        minCode[length] = code;
        firstSymbol[length] = k;
        for (int i = 0; i < counts[length - 1]; ++i, ++k, ++code) {
            // More codes than the length has room for, such as three of length 1, make the table
            // invalid.
            if (code >= (1 << length))
                return false;
            if (length <= kFastBits) {
                const int shift = kFastBits - length;
                // Each index that starts with the code gets the entry, so a code two bits shorter
                // than kFastBits fills four. Lengths start at 1, so an entry of 0 means no short
                // code matches.
                for (int j = 0; j < (1 << shift); ++j)
                    fast[static_cast<std::size_t>((code << shift) | j)] =
                        static_cast<std::uint16_t>((length << 8) | values[k]);
            }
        }
        maxCode[length] = counts[length - 1] ? code - 1 : -1;
        code <<= 1;
    }
    defined = true;
    if (tableClass == Class::Dc)
        return true;
    constexpr unsigned kMask = (1u << kSkipBits) - 1;
    skip.assign(kMask + 1, 0);
    for (unsigned bits = 0; bits <= kMask; ++bits) {
        int used = 0;
        int advance = 0;
        for (int n = 0; n < 2 && advance < 64; ++n) {
            // The bits past `used` are real for a code that fits: the fast table ignores those past its length.
            const std::uint16_t entry = fast[((bits << used) & kMask) >> (kSkipBits - kFastBits)];
            const int run = (entry & 0xFF) >> 4;
            const int size = entry & 15;
            if (!entry || used + (entry >> 8) + size > kSkipBits)
                break;
            used += (entry >> 8) + size;
            // A coefficient advances past its zeros and itself, so symbol 0x21 moves 3; 0xF0 moves
            // 16. Only an end of block brings the total to 64 or more.
            advance += size ? run + 1 : run == 15 ? 16 : 64;
        }
        skip[bits] = static_cast<std::uint16_t>(used ? (used << 8) | advance : 0);
    }
    return true;
}

// Adds the coded difference to the caller's predictor; size 0 means no change. With a predictor of
// 100, size 3 and bits 010 give -5, so 95.
bool ReadDc(BitReader& bits, const HuffmanTable& table, int& predictor) {
    const int size = DecodeSymbol(bits, table);
    if (size < 0 || size > 11)
        return false;
    if (size) {
        // A damaged stream must not run the predictor out of range; real ones stay within +-2048.
        predictor = std::clamp(predictor + Extend(bits.Take(size), size), -32768, 32767);
    }
    return true;
}

}  // namespace lumaret::jpeg
