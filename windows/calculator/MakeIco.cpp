// Packs square PNG images into one Windows icon file, each image stored as
// PNG, as Windows reads icons since Vista.
//
//   vemra_makeico OUT.ico IMAGE.png...
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr unsigned char PngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t PngWidthOffset = 16;  // in the IHDR chunk, after signature, length and type
// These two sizes must match what IconFile writes: three 16-bit fields make 6 bytes, and four
// single bytes, two 16-bit and two 32-bit fields make 16.
constexpr std::size_t IconDirectorySize = 6;
constexpr std::size_t IconEntrySize = 16;
constexpr std::uint16_t IconType = 1;
constexpr std::uint16_t BitsPerPixel = 32;
constexpr std::uint32_t LargestSide = 256;  // written as 0 in an entry

struct Image {
    std::vector<unsigned char> bytes;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// PNG stores its numbers with the highest byte first: the bytes 0, 0, 1, 0 give 256.
std::uint32_t BigEndian32(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// Reads the whole file and takes the size from its header; the picture data is not decoded. A file
// that cannot be opened yields no bytes and fails the length test.
bool ReadPng(const char* path, Image& image) {
    std::ifstream in(path, std::ios::binary);
    image.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // At least 16 + 8 = 24 bytes must be there before the signature, width and height are read.
    if (image.bytes.size() < PngWidthOffset + 8 ||
        !std::equal(std::begin(PngSignature), std::end(PngSignature), image.bytes.begin()))
        return false;
    image.width = BigEndian32(&image.bytes[PngWidthOffset]);
    image.height = BigEndian32(&image.bytes[PngWidthOffset + 4]);
    return image.width > 0 && image.width <= LargestSide && image.height > 0 && image.height <= LargestSide;
}

// Icon files store the lowest byte first: 0x1234 is written as 0x34, 0x12. Put32 keeps that order
// by writing the low half before the high one.
void Put16(std::vector<unsigned char>& out, std::uint32_t value) {
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>(value >> 8 & 0xFF));
}

void Put32(std::vector<unsigned char>& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

std::vector<unsigned char> IconFile(const std::vector<Image>& images) {
    std::vector<unsigned char> out;
    Put16(out, 0);
    Put16(out, IconType);
    Put16(out, static_cast<std::uint32_t>(images.size()));
    // Image data starts after the directory and all entries. With two images that is 6 + 2 * 16 =
    // 38; if the first has 1000 bytes, the second starts at 1038.
    std::uint32_t offset = static_cast<std::uint32_t>(IconDirectorySize + IconEntrySize * images.size());
    for (const Image& image : images) {
        out.push_back(static_cast<unsigned char>(image.width == LargestSide ? 0 : image.width));
        out.push_back(static_cast<unsigned char>(image.height == LargestSide ? 0 : image.height));
        out.push_back(0);  // no palette
        out.push_back(0);
        Put16(out, 1);  // colour planes
        Put16(out, BitsPerPixel);
        Put32(out, static_cast<std::uint32_t>(image.bytes.size()));
        Put32(out, offset);
        offset += static_cast<std::uint32_t>(image.bytes.size());
    }
    // The data must follow in the order of the entries, or their offsets would point to the wrong
    // images.
    for (const Image& image : images) out.insert(out.end(), image.bytes.begin(), image.bytes.end());
    return out;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: vemra_makeico OUT.ico IMAGE.png...\n");
        return 2;
    }
    // The first argument is the output, so image i of the command line goes to place i - 2. All
    // images are read before the output is opened, so a bad one leaves an existing icon file
    // untouched.
    std::vector<Image> images(static_cast<std::size_t>(argc - 2));
    for (int i = 2; i < argc; ++i) {
        if (!ReadPng(argv[i], images[static_cast<std::size_t>(i - 2)])) {
            std::fprintf(stderr, "vemra_makeico: %s is not a PNG image of at most 256 pixels a side\n", argv[i]);
            return 1;
        }
    }
    const std::vector<unsigned char> icon = IconFile(images);
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(icon.data()), static_cast<std::streamsize>(icon.size()));
    // Flushing brings out write errors that buffering would hide, and it also fails when the file
    // could not be opened.
    if (!out.flush()) {
        std::fprintf(stderr, "vemra_makeico: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
