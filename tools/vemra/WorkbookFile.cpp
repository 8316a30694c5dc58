// Telling workbooks apart by their bytes: a zip's central directory names its
// entries and their sizes, an OLE compound file's directory its streams.
#include "WorkbookFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <zlib.h>

namespace vemra::workbook {
namespace {

constexpr std::string_view ZipMagic = "PK\x03\x04";
constexpr std::string_view EmptyZipMagic = "PK\x05\x06";
constexpr std::string_view OleMagic = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr std::uint32_t EndOfDirectorySignature = 0x06054b50;
constexpr std::uint32_t DirectoryEntrySignature = 0x02014b50;
constexpr std::size_t EndOfDirectorySize = 22;
constexpr std::size_t DirectoryEntrySize = 46;
constexpr std::size_t MostCommentSize = 0xFFFF;
constexpr std::string_view OdsMimeType = "application/vnd.oasis.opendocument.spreadsheet";
constexpr std::size_t OleDirectoryEntrySize = 128;
constexpr std::size_t OleHeaderSize = 512;

// Reads a little-endian number of up to 4 bytes: 50 4B 05 06 gives 0x06054B50, the
// end-of-directory signature. The caller must know that the bytes exist, as nothing is checked
// here.
std::uint32_t Little(const unsigned char* p, int bytes) {
    std::uint32_t value = 0;
    for (int k = bytes - 1; k >= 0; --k) value = value << 8 | p[k];
    return value;
}

class File {
public:
    explicit File(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd_ < 0) throw WorkbookError("cannot open '" + path + "': " + std::strerror(errno));
        struct stat info {};
        if (::fstat(fd_, &info) == 0) size_ = static_cast<std::uint64_t>(info.st_size);
    }
    ~File() { ::close(fd_); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    std::uint64_t Size() const { return size_; }
    // At most `count` bytes from `offset`: fewer at the file's end.
    std::vector<unsigned char> Read(std::uint64_t offset, std::size_t count) const {
        if (offset >= size_) return {};
        // Cutting the count to what the file holds comes before the allocation, so a damaged
        // header that claims 4 GiB costs no more memory than the file's own size.
        count = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset));
        std::vector<unsigned char> bytes(count);
        std::size_t got = 0;
        while (got < count) {
            // pread takes its own offset and leaves the descriptor's position alone, so reads need
            // no order among them. An error or an unexpected end gives a short result, which
            // callers detect by its size.
            const ssize_t n = ::pread(fd_, bytes.data() + got, count - got, static_cast<off_t>(offset + got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
        return bytes;
    }

private:
    int fd_;
    std::uint64_t size_ = 0;
};

[[noreturn]] void NotAWorkbook(const std::string& why) {
    throw WorkbookError(why + "; batch reads .xlsx, .ods and .xls workbooks and CSV");
}

std::string Mebibytes(std::uint64_t bytes) {
    return std::to_string(bytes >> 20) + " MiB";
}

struct ZipEntry {
    std::string name;
    std::uint32_t method;
    std::uint64_t packed;
    std::uint64_t inflated;
    std::uint64_t localHeader;
};

// The entries of the zip's central directory, each checked against the limits.
std::vector<ZipEntry> ZipDirectory(const File& file) {
    // The end record is 22 bytes plus a comment of at most 65,535, so it must start within this
    // tail.
    const std::size_t tail =
        static_cast<std::size_t>(std::min<std::uint64_t>(file.Size(), EndOfDirectorySize + MostCommentSize));
    const std::vector<unsigned char> end = file.Read(file.Size() - tail, tail);
    std::size_t at = std::string::npos;
    // Searches backwards from the last place where a whole 22-byte record fits, so the fields read
    // below lie inside the buffer. With exactly 22 bytes k starts at 1 and only place 0 is tried;
    // with fewer the loop does not run.
    for (std::size_t k = end.size() >= EndOfDirectorySize ? end.size() - EndOfDirectorySize + 1 : 0; k-- > 0;)
        if (Little(&end[k], 4) == EndOfDirectorySignature) {
            at = k;
            break;
        }
    if (at == std::string::npos) NotAWorkbook("the zip archive has no central directory (cut short?)");
    const std::uint32_t count = Little(&end[at + 10], 2);
    const std::uint32_t size = Little(&end[at + 12], 4);
    const std::uint32_t offset = Little(&end[at + 16], 4);
    // These all-ones values are how a ZIP64 archive says that the real figure stands elsewhere;
    // such archives are refused, not followed.
    if (count == 0xFFFF || size == 0xFFFFFFFF || offset == 0xFFFFFFFF)
        throw WorkbookError("the workbook is a zip of over 4 GiB or 65,535 entries, past the limits");
    if (count > MostEntries)
        throw WorkbookError("the workbook's zip has " + std::to_string(count) + " entries, more than the " +
                            std::to_string(MostEntries) + " a workbook may have");
    const std::vector<unsigned char> directory = file.Read(offset, size);
    if (directory.size() != size) NotAWorkbook("the zip archive's central directory is cut short");
    std::vector<ZipEntry> entries;
    for (std::size_t p = 0; entries.size() < count;) {
        // The fixed part must fit before its fields are read, and the name before it is copied. An
        // extra field or comment that runs past the end is caught here on the next round, if more
        // entries are due.
        if (p + DirectoryEntrySize > directory.size() || Little(&directory[p], 4) != DirectoryEntrySignature)
            NotAWorkbook("the zip archive's central directory is damaged");
        const std::size_t nameLength = Little(&directory[p + 28], 2);
        const std::size_t extra = Little(&directory[p + 30], 2) + Little(&directory[p + 32], 2);
        if (p + DirectoryEntrySize + nameLength > directory.size())
            NotAWorkbook("the zip archive's central directory is damaged");
        ZipEntry entry{std::string(reinterpret_cast<const char*>(&directory[p + DirectoryEntrySize]), nameLength),
                       Little(&directory[p + 10], 2), Little(&directory[p + 20], 4), Little(&directory[p + 24], 4),
                       Little(&directory[p + 42], 4)};
        // The import library sets aside an entry's packed size before it reads it.
        if (entry.packed > file.Size() || entry.localHeader > file.Size() - entry.packed)
            NotAWorkbook("the zip archive is damaged: its part '" + entry.name.substr(0, 80) +
                         "' runs past the end of the file");
        if (entry.inflated > MostEntryBytes)
            throw WorkbookError("the workbook's part '" + entry.name + "' inflates to " + Mebibytes(entry.inflated) +
                                ", past the limit of " + Mebibytes(MostEntryBytes));
        // The max keeps a packed size of 0 from becoming a zero divisor in the message. Parts of
        // up to 1 MiB inflated are exempt from the ratio. A part of 1,000 packed bytes that claims
        // 5 MiB is refused, as 5,242,880 exceeds 100,000.
        if (entry.inflated > MostExpansion * std::max<std::uint64_t>(entry.packed, 1) && entry.inflated > 1 << 20)
            throw WorkbookError("the workbook's part '" + entry.name + "' inflates " +
                                std::to_string(entry.inflated / std::max<std::uint64_t>(entry.packed, 1)) +
                                " times its packed size, more than " + std::to_string(MostExpansion) +
                                " times: a zip bomb, not a workbook");
        entries.push_back(std::move(entry));
        p += DirectoryEntrySize + nameLength + extra;
    }
    return entries;
}

// Returns a pointer into the vector passed in, so it is valid only while that vector lives
// unchanged; null when no entry has exactly this name.
const ZipEntry* Entry(const std::vector<ZipEntry>& entries, std::string_view name) {
    for (const ZipEntry& entry : entries)
        if (entry.name == name) return &entry;
    return nullptr;
}

// The bytes of an entry stored without compression, as an OpenDocument file's mimetype is.
std::string StoredContent(const File& file, const ZipEntry& entry) {
    constexpr std::size_t LocalHeaderSize = 30;
    // A compressed entry, or one over 256 bytes, gives an empty string, which the caller then
    // treats as a wrong type.
    if (entry.method != 0 || entry.packed > 256) return {};
    const std::vector<unsigned char> header = file.Read(entry.localHeader, LocalHeaderSize);
    if (header.size() != LocalHeaderSize) return {};
    // The data starts after the local header's own name and extra field. Their lengths are read
    // from this header because the extra field may differ from the one in the central directory.
    const std::uint64_t data = entry.localHeader + LocalHeaderSize + Little(&header[26], 2) + Little(&header[28], 2);
    const std::vector<unsigned char> bytes = file.Read(data, static_cast<std::size_t>(entry.packed));
    return std::string(bytes.begin(), bytes.end());
}

Format ZipFormat(const File& file) {
    const std::vector<ZipEntry> entries = ZipDirectory(file);
    // Either workbook part marks an Excel package, but only the XML one can be read, so the binary
    // kind gets a message that says how to convert it.
    if (Entry(entries, "xl/workbook.xml") || Entry(entries, "xl/workbook.bin")) {
        if (Entry(entries, "xl/workbook.bin"))
            NotAWorkbook("the file is a binary Excel workbook (.xlsb); save it as .xlsx");
        return Format::Xlsx;
    }
    if (const ZipEntry* mime = Entry(entries, "mimetype"); mime && Entry(entries, "content.xml")) {
        const std::string type = StoredContent(file, *mime);
        if (type == OdsMimeType) return Format::Ods;
        NotAWorkbook("the file is an OpenDocument file of type '" + type.substr(0, 80) + "', not a spreadsheet");
    }
    NotAWorkbook("the file is a zip archive that holds neither an .xlsx nor an .ods workbook");
}

// True when the compound file's directory has a stream of that name, as an
// encrypted Office Open XML package has "EncryptedPackage". Directory entries
// start at multiples of 128 bytes after the header, with the name in UTF-16.
bool HasOleStream(const File& file, std::u16string_view name) {
    // The chunk is a multiple of 128 and so is the 512-byte header, so no directory entry is split
    // between two chunks. The scan tries each 128-byte place in the file instead of following the
    // directory's sector chain.
    constexpr std::size_t Chunk = 1 << 20;
    constexpr int StreamType = 2;
    for (std::uint64_t base = OleHeaderSize; base < file.Size(); base += Chunk) {
        const std::vector<unsigned char> bytes = file.Read(base, Chunk);
        for (std::size_t p = 0; p + OleDirectoryEntrySize <= bytes.size(); p += OleDirectoryEntrySize) {
            const std::size_t length = Little(&bytes[p + 64], 2);
            // The stored length is in bytes and counts the closing zero: Workbook has 8 letters,
            // so (8 + 1) * 2 = 18. Checking it first avoids comparing names that cannot match.
            if (length != (name.size() + 1) * 2 || bytes[p + 66] != StreamType) continue;
            bool same = true;
            for (std::size_t k = 0; k < name.size() && same; ++k) same = Little(&bytes[p + 2 * k], 2) == name[k];
            if (same) return true;
        }
    }
    return false;
}

// Whether an entry's inflated bytes hold `wanted`, read piece by piece.
bool EntryHolds(const File& file, const ZipEntry& entry, std::string_view wanted) {
    constexpr std::size_t LocalHeaderSize = 30;
    constexpr std::size_t Piece = 1 << 16;
    const std::vector<unsigned char> header = file.Read(entry.localHeader, LocalHeaderSize);
    if (header.size() != LocalHeaderSize) return false;
    std::uint64_t at = entry.localHeader + LocalHeaderSize + Little(&header[26], 2) + Little(&header[28], 2);
    std::uint64_t left = entry.packed;
    std::string seen;  // the end of the last piece, so that a match across two is found
    auto holds = [&](const unsigned char* bytes, std::size_t count) {
        seen.append(reinterpret_cast<const char*>(bytes), count);
        if (seen.find(wanted) != std::string::npos) return true;
        // Keeps the last wanted.size() bytes, enough to complete a match that began in this piece,
        // while the memory in use stays near one piece.
        seen.erase(0, seen.size() > wanted.size() ? seen.size() - wanted.size() : 0);
        return false;
    };
    if (entry.method == 0) {
        for (; left > 0; at += Piece, left -= std::min<std::uint64_t>(left, Piece)) {
            const std::vector<unsigned char> bytes =
                file.Read(at, static_cast<std::size_t>(std::min<std::uint64_t>(left, Piece)));
            if (bytes.empty()) return false;
            if (holds(bytes.data(), bytes.size())) return true;
        }
        return false;
    }
    if (entry.method != Z_DEFLATED) return false;
    z_stream stream{};
    // Negative window bits ask zlib for raw deflate data, since a zip entry has no zlib header or
    // checksum around it.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    std::vector<unsigned char> out(Piece);
    bool found = false;
    int status = Z_OK;
    while (!found && status == Z_OK && left > 0) {
        std::vector<unsigned char> in = file.Read(at, static_cast<std::size_t>(std::min<std::uint64_t>(left, Piece)));
        if (in.empty()) break;
        at += in.size();
        left -= in.size();
        stream.next_in = in.data();
        stream.avail_in = static_cast<uInt>(in.size());
        // A piece of input may inflate to far more than one output buffer, so the same input goes
        // on while the buffer comes back full. Searching each piece at once means that the
        // inflated sheet is never held whole.
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            status = inflate(&stream, Z_NO_FLUSH);
            found = holds(out.data(), out.size() - stream.avail_out);
        } while (!found && status == Z_OK && stream.avail_out == 0);
    }
    inflateEnd(&stream);
    return found;
}

}  // namespace

bool HasInlineStrings(const std::string& path) {
    const File file(path);
    // ZipDirectory applies the size limits before anything is inflated. The quotation marks are
    // part of the search, so the bare word in a cell's text does not match; the first sheet that
    // has it ends the search.
    for (const ZipEntry& entry : ZipDirectory(file))
        if (entry.name.starts_with("xl/worksheets/") && entry.name.ends_with(".xml") &&
            EntryHolds(file, entry, "\"inlineStr\""))
            return true;
    return false;
}

bool LooksLikeWorkbook(std::string_view head) {
    return head.starts_with(ZipMagic) || head.starts_with(EmptyZipMagic) || head.starts_with(OleMagic);
}

Format FormatOfFile(const std::string& path) {
    const File file(path);
    const std::vector<unsigned char> head = file.Read(0, OleMagic.size());
    // A file shorter than 8 bytes gives a shorter view, which matches no longer signature and so
    // can still be read as text.
    const std::string_view start(reinterpret_cast<const char*>(head.data()), head.size());
    if (start.starts_with(ZipMagic) || start.starts_with(EmptyZipMagic)) return ZipFormat(file);
    if (!start.starts_with(OleMagic)) return Format::Text;
    // Asked first, because an encrypted .xlsx is an OLE file without a Workbook stream and would
    // otherwise be reported as no Excel file at all.
    if (HasOleStream(file, u"EncryptedPackage"))
        throw WorkbookError("the workbook is encrypted (protected by a password); save it without one");
    if (!HasOleStream(file, u"Workbook") && !HasOleStream(file, u"Book"))
        NotAWorkbook("the file is an OLE compound file but no Excel workbook (a Word or other Office file?)");
    return Format::Xls;
}

SpooledInput::SpooledInput(std::string_view head, int fd) {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) folder = "/tmp";
    // mkstemp needs the six X at the end and overwrites them in place, so path_ then holds the
    // real name.
    path_ = (folder / "vemra-input-XXXXXX").string();
    const int out = ::mkstemp(path_.data());
    if (out < 0)
        throw WorkbookError("cannot spool standard input to a temporary file: " + std::string(std::strerror(errno)));
    auto write = [&](const char* bytes, std::size_t count) {
        while (count > 0) {
            const ssize_t n = ::write(out, bytes, count);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0)
                throw WorkbookError("cannot spool standard input to a temporary file: " +
                                    std::string(std::strerror(errno)));
            bytes += n;
            count -= static_cast<std::size_t>(n);
        }
    };
    // A constructor that throws never gets its destructor run, so the file must be closed and
    // removed here before the error goes on.
    try {
        // The head goes first, because it stands before the rest of fd in the input.
        write(head.data(), head.size());
        std::vector<char> buffer(1 << 16);
        for (;;) {
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw WorkbookError("cannot read standard input: " + std::string(std::strerror(errno)));
            if (n == 0) break;
            write(buffer.data(), static_cast<std::size_t>(n));
        }
    } catch (...) {
        ::close(out);
        ::unlink(path_.c_str());
        throw;
    }
    ::close(out);
}

SpooledInput::~SpooledInput() {
    ::unlink(path_.c_str());
}

}  // namespace vemra::workbook
