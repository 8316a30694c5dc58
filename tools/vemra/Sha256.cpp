/*
 * Computes the SHA-256 digest of a file without holding it in memory. FileSha256 reads pieces of
 * 64 KiB and feeds them to a Sha256 object, which gathers them into 64-byte blocks and mixes each
 * full block into its eight state words. Hex pads the message, which runs the last block or two
 * through the same path, and then writes the state as 64 digits. It changes the state, so one
 * object serves one message: all Add calls first, then Hex once.
 */
#include "Sha256.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <vector>

namespace vemra::batch {
namespace {

constexpr std::array<std::uint32_t, 64> RoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::uint32_t Rotate(std::uint32_t x, int n) {
    // n must lie from 1 to 31, since a shift by 32 is undefined.
    return x >> n | x << (32 - n);
}

class Sha256 {
public:
    void Add(const unsigned char* bytes, std::size_t count) {
        length_ += count;
        for (std::size_t k = 0; k < count; ++k) {
            block_[used_++] = bytes[k];
            if (used_ == block_.size()) Compress();
        }
    }
    std::string Hex() {
        // Taken before the padding, because Add counts the padding bytes in length_ too.
        const std::uint64_t bits = length_ * 8;
        const unsigned char one = 0x80, zero = 0;
        // Padding is 0x80, zeros up to byte 56 of a block, then the bit length in 8 bytes, high
        // byte first. For a 60-byte message the 0x80 takes place 60, zeros fill that block, and 56
        // more start a second one.
        Add(&one, 1);
        while (used_ != 56) Add(&zero, 1);
        for (int k = 7; k >= 0; --k) {
            const auto byte = static_cast<unsigned char>(bits >> (8 * k));
            Add(&byte, 1);
        }
        static constexpr char Digits[] = "0123456789abcdef";
        std::string hex;
        for (const std::uint32_t word : state_)
            for (int k = 28; k >= 0; k -= 4) hex.push_back(Digits[word >> k & 0xF]);
        return hex;
    }

private:
    void Compress() {
        std::array<std::uint32_t, 64> w{};
        for (int k = 0; k < 16; ++k)
            w[k] = std::uint32_t(block_[4 * k]) << 24 | std::uint32_t(block_[4 * k + 1]) << 16 |
                   std::uint32_t(block_[4 * k + 2]) << 8 | block_[4 * k + 3];
        for (int k = 16; k < 64; ++k) {
            const std::uint32_t s0 = Rotate(w[k - 15], 7) ^ Rotate(w[k - 15], 18) ^ (w[k - 15] >> 3);
            const std::uint32_t s1 = Rotate(w[k - 2], 17) ^ Rotate(w[k - 2], 19) ^ (w[k - 2] >> 10);
            w[k] = w[k - 16] + s0 + w[k - 7] + s1;
        }
        auto v = state_;
        for (int k = 0; k < 64; ++k) {
            const std::uint32_t s1 = Rotate(v[4], 6) ^ Rotate(v[4], 11) ^ Rotate(v[4], 25);
            const std::uint32_t choice = (v[4] & v[5]) ^ (~v[4] & v[6]);
            const std::uint32_t t1 = v[7] + s1 + choice + RoundConstants[k] + w[k];
            const std::uint32_t s0 = Rotate(v[0], 2) ^ Rotate(v[0], 13) ^ Rotate(v[0], 22);
            const std::uint32_t majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
            // The assignment builds the whole new array from the old words before it replaces v,
            // so no word is overwritten while still needed.
            v = {t1 + s0 + majority, v[0], v[1], v[2], v[3] + t1, v[4], v[5], v[6]};
        }
        for (int k = 0; k < 8; ++k) state_[k] += v[k];
        used_ = 0;
    }

    std::array<std::uint32_t, 8> state_ = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                           0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::array<unsigned char, 64> block_{};
    std::size_t used_ = 0;
    std::uint64_t length_ = 0;
};

}  // namespace

std::optional<std::string> FileSha256(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    Sha256 digest;
    std::vector<unsigned char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            // A read error gives no digest, rather than that of the part read so far.
            return std::nullopt;
        }
        if (n == 0) break;
        digest.Add(buffer.data(), static_cast<std::size_t>(n));
    }
    ::close(fd);
    return digest.Hex();
}

}  // namespace vemra::batch
