#include "Csv.h"

#include <unistd.h>

#include "engine/rules/FormatText.h"
#include "engine/rules/Translate.h"
#include "platform/text/Utf8Text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

namespace vemra::csv {
namespace {

constexpr char Quote = '"';
constexpr std::size_t ReadSize = 1 << 20;
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view Utf16BigEndianMark = "\xFE\xFF";
constexpr char CandidateDelimiters[] = {',', ';', '\t'};
// Far longer than any spreadsheet row; a longer record (an input without line
// ends, such as /dev/zero, or a quote never closed) stops the run before it
// fills the memory.
constexpr std::size_t MaxRecordBytes = 1 << 20;
static_assert(MaxRecordBytes < std::numeric_limits<std::uint32_t>::max(), "field spans are 32-bit offsets");
// The bytes looked at to recognise UTF-16 text that has no byte-order mark.
constexpr std::size_t Utf16SampleBytes = 4096;
constexpr std::size_t Utf16SampleLeast = 4;
// The most of the first block read that decides the encoding: text that is
// not UTF-8 in it is Windows-1252.
constexpr std::size_t EncodingSampleBytes = 64 * 1024;

// The characters of Windows-1252's bytes 0x80 to 0x9F; the five bytes that
// name none stand for the control characters of their own number, so that
// every byte reads and writes back as it was.
constexpr char32_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
constexpr unsigned char Windows1252HighFirst = 0x80;
constexpr char Unencodable = '?';

char32_t Windows1252Character(unsigned char byte) {
    const bool high = byte >= Windows1252HighFirst && byte < Windows1252HighFirst + std::size(Windows1252High);
    return high ? Windows1252High[byte - Windows1252HighFirst] : byte;
}

std::optional<char> Windows1252Byte(char32_t c) {
    const bool high = c >= Windows1252HighFirst && c < Windows1252HighFirst + std::size(Windows1252High);
    if (c < 0x100 && !high) return static_cast<char>(c);
    for (std::size_t k = 0; k < std::size(Windows1252High); ++k)
        if (Windows1252High[k] == c) return static_cast<char>(Windows1252HighFirst + k);
    return std::nullopt;
}

// The UTF-8 bytes of one character starting at `k`: its length and code
// point, as the reader's text holds it (checked, or made by the reader).
struct Utf8Character {
    std::size_t length;
    char32_t value;
};
Utf8Character ReadUtf8Character(std::string_view utf8, std::size_t k) {
    const auto lead = static_cast<unsigned char>(utf8[k]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (std::size_t i = 1; i < length && k + i < utf8.size(); ++i)
        c = c << 6 | (static_cast<unsigned char>(utf8[k + i]) & 0x3F);
    return {length, c};
}

std::string LineText(std::uint64_t line) {
    return "line " + std::to_string(line) + ": ";
}

}  // namespace

CsvError::CsvError(std::uint64_t line, const std::string& message)
    : std::runtime_error(LineText(line) + message), line(line), message(message) {}

void RecordBlock::Clear() {
    raw.clear();
    fields.clear();
    records.clear();
}

std::string_view RecordBlock::RawRecord(std::size_t record) const {
    const Record& r = records[record];
    return std::string_view(raw).substr(r.rawBegin, r.rawEnd - r.rawBegin);
}

// For the record a,"b;c",d the spans are 0-1, 2-7 and 8-9, so fields [1, 3) are bytes 2 to 9: the
// quoted field, the delimiter and d. A last beyond the record is cut to its field count.
std::string_view RecordBlock::RawFields(std::size_t record, std::size_t first, std::size_t last) const {
    const Record& r = records[record];
    if (first >= last || first >= r.fieldCount) return {};
    last = std::min(last, r.fieldCount);
    const FieldSpan& a = fields[r.firstField + first];
    const FieldSpan& b = fields[r.firstField + last - 1];
    return std::string_view(raw).substr(r.rawBegin + a.begin, b.end - a.begin);
}

// The view points into raw or into scratch, so reusing scratch for another field can overwrite an
// earlier result. A field the record lacks reads as empty.
std::string_view RecordBlock::Field(std::size_t record, std::size_t field, std::string& scratch) const {
    const Record& r = records[record];
    if (field >= r.fieldCount) return {};
    const FieldSpan& span = fields[r.firstField + field];
    std::string_view text = std::string_view(raw).substr(r.rawBegin + span.begin, span.end - span.begin);
    if (text.size() < 2 || text.front() != Quote || text.back() != Quote) return text;
    text = text.substr(1, text.size() - 2);
    if (text.find(Quote) == std::string_view::npos) return text;
    scratch.clear();
    for (std::size_t k = 0; k < text.size(); ++k) {
        scratch.push_back(text[k]);
        // Skips the second quote of a pair: say ""hi"" comes out as say "hi".
        if (text[k] == Quote) ++k;  // a doubled quote stands for one
    }
    return scratch;
}

std::optional<Encoding> Utf16WithoutMark(std::string_view head) {
    for (const std::string_view mark : {ByteOrderMark, Utf16LittleEndianMark, Utf16BigEndianMark})
        if (head.starts_with(mark)) return std::nullopt;
    const std::size_t pairs = std::min(head.size(), Utf16SampleBytes) / 2;
    if (pairs * 2 < Utf16SampleLeast) return std::nullopt;
    std::size_t zeroFirst = 0, zeroSecond = 0;
    for (std::size_t k = 0; k < pairs; ++k) {
        zeroFirst += head[2 * k] == '\0';
        zeroSecond += head[2 * k + 1] == '\0';
    }
    // The letter A is 41 00 in little-endian order, so the zeros sit second. With 10 pairs, 5
    // zeros there are enough, but a single zero in first place rules this order out.
    if (zeroFirst == 0 && zeroSecond * 2 >= pairs) return Encoding::Utf16LittleEndian;
    if (zeroSecond == 0 && zeroFirst * 2 >= pairs) return Encoding::Utf16BigEndian;
    return std::nullopt;
}

char DetectDelimiter(std::string_view head) {
    std::size_t counts[std::size(CandidateDelimiters)] = {};
    bool quoted = false;
    for (const char c : head) {
        if (c == Quote) quoted = !quoted;
        if (quoted) continue;
        if (c == '\n' || c == '\r') break;
        for (std::size_t k = 0; k < std::size(CandidateDelimiters); ++k)
            if (c == CandidateDelimiters[k]) ++counts[k];
    }
    std::size_t best = 0;
    // Strictly greater, so a tie keeps the earlier candidate: one comma and one semicolon give the
    // comma.
    for (std::size_t k = 1; k < std::size(CandidateDelimiters); ++k)
        if (counts[k] > counts[best]) best = k;
    return CandidateDelimiters[best];
}

Reader::Reader(int fd, char delimiter, rules::Language language)
    : fd_(fd), delimiter_(delimiter), language_(language) {}

// Reads once into `into` after `end`; false at the end of the input.
bool Reader::ReadRaw(std::string& into, std::size_t at, std::size_t& end) {
    if (into.size() < at + ReadSize) into.resize(at + ReadSize);
    for (;;) {
        const ssize_t n = ::read(fd_, into.data() + at, ReadSize);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            throw ReadError(rules::FormatText(
                // xgettext:python-brace-format
                // TRANSLATORS: {reason} is the system's own words, which stay as they are.
                rules::Translate(language_, rules::N_("cannot read the input: {reason}")),
                {{"reason", std::strerror(errno)}}));
        if (n == 0) return false;
        end = at + static_cast<std::size_t>(n);
        bytesRead_ += static_cast<std::uint64_t>(n);
        return true;
    }
}

// Reads more input after what the buffer holds; false at the end of the input.
bool Reader::Fill() {
    if (eof_) return false;
    if (pos_ == end_) pos_ = end_ = 0;
    if (encoding_ == Encoding::Utf8) {
        if (ReadRaw(buffer_, end_, end_)) return true;
        eof_ = true;
        return false;
    }
    for (;;) {
        const bool more = ReadRaw(encoded_, encodedEnd_, encodedEnd_);
        if (more && Decode() > 0) return true;
        if (more) continue;
        eof_ = true;
        CheckWholeCharacters();
        return Decode() > 0;
    }
}

void Reader::CheckWholeCharacters() const {
    if (encoding_ != Encoding::Windows1252 && encodedEnd_ % 2 != 0)
        throw CsvError(line_, std::string(rules::Translate(
                                  language_, rules::N_("the UTF-16 text ends in the middle of a character"))));
}

std::size_t Reader::Decode() {
    return encoding_ == Encoding::Windows1252 ? DecodeWindows1252() : DecodeUtf16();
}

// Turns every byte read so far into UTF-8 after the buffer's end; returns the
// bytes added.
std::size_t Reader::DecodeWindows1252() {
    const std::size_t before = end_;
    std::string decoded;
    decoded.reserve(encodedEnd_ * 3);
    for (std::size_t k = 0; k < encodedEnd_; ++k)
        text::AppendUtf8(decoded, Windows1252Character(static_cast<unsigned char>(encoded_[k])));
    if (buffer_.size() < end_ + decoded.size()) buffer_.resize(end_ + decoded.size());
    decoded.copy(buffer_.data() + end_, decoded.size());
    end_ += decoded.size();
    encodedEnd_ = 0;
    return end_ - before;
}

// Turns the whole UTF-16 units read so far into UTF-8 after the buffer's end;
// returns the bytes added. A high surrogate waits for its partner unless the
// input has ended; a surrogate without a partner is kept as its own three-byte
// form, so that writing the text back as UTF-16 gives the same units.
std::size_t Reader::DecodeUtf16() {
    const bool little = encoding_ == Encoding::Utf16LittleEndian;
    auto unit = [&](std::size_t k) {
        const auto a = static_cast<unsigned char>(encoded_[k]), b = static_cast<unsigned char>(encoded_[k + 1]);
        return little ? std::uint32_t(b) << 8 | a : std::uint32_t(a) << 8 | b;
    };
    const std::size_t before = end_;
    // Two input bytes become at most three in UTF-8, and a surrogate pair's four become four, so
    // put never runs past the end.
    if (buffer_.size() < end_ + encodedEnd_ / 2 * 3 + 4) buffer_.resize(end_ + encodedEnd_ / 2 * 3 + 4);
    auto put = [&](std::uint32_t c) { buffer_[end_++] = static_cast<char>(c); };
    std::size_t k = 0;
    while (k + 2 <= encodedEnd_) {
        std::uint32_t c = unit(k);
        std::size_t used = 2;
        if (c >= 0xD800 && c < 0xDC00) {
            if (k + 4 > encodedEnd_ && !eof_) break;
            const std::uint32_t low = k + 4 <= encodedEnd_ ? unit(k + 2) : 0;
            if (low >= 0xDC00 && low < 0xE000) {
                // D83D DE00 gives 10000 + F400 + 200 = 1F600, all in hexadecimal.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                used = 4;
            }
        }
        if (c < 0x80) {
            put(c);
        } else if (c < 0x800) {
            put(0xC0 | c >> 6);
            put(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            put(0xE0 | c >> 12);
            put(0x80 | (c >> 6 & 0x3F));
            put(0x80 | (c & 0x3F));
        } else {
            put(0xF0 | c >> 18);
            put(0x80 | (c >> 12 & 0x3F));
            put(0x80 | (c >> 6 & 0x3F));
            put(0x80 | (c & 0x3F));
        }
        k += used;
    }
    // Up to three bytes can remain, half a unit or a waiting high surrogate with or without one;
    // they move to the front for the next read.
    encoded_.erase(0, k);
    encodedEnd_ -= k;
    return end_ - before;
}

// Decides the encoding from the first block: a byte-order mark, then UTF-16
// without one, then UTF-8 when the block is UTF-8, else Windows-1252. Takes
// off the mark and detects the delimiter from the first line.
void Reader::PrepareStart() {
    started_ = true;
    auto head = [this] { return std::string_view(buffer_).substr(pos_, end_ - pos_); };
    while (head().size() < Utf16SampleLeast && Fill()) {
    }
    const bool little = head().starts_with(Utf16LittleEndianMark);
    const bool marked = little || head().starts_with(Utf16BigEndianMark);
    const auto unmarked = marked ? std::nullopt : Utf16WithoutMark(head());
    if (marked || unmarked) {
        bom_ = !unmarked;
        encoding_ = unmarked ? *unmarked : little ? Encoding::Utf16LittleEndian : Encoding::Utf16BigEndian;
        DecodeFromStart(bom_ ? Utf16LittleEndianMark.size() : 0);
    } else if (head().starts_with(ByteOrderMark)) {
        bom_ = true;
        pos_ += ByteOrderMark.size();
    } else if (!BlockIsUtf8()) {
        encoding_ = Encoding::Windows1252;
        DecodeFromStart(0);
    }
    while (head().size() < ReadSize && head().find('\n') == std::string_view::npos && Fill()) {
    }
    if (delimiter_ == 0) delimiter_ = DetectDelimiter(head());
}

// Whether the first block is UTF-8. A character that the block cuts off is
// read to its end first, unless the block is as long as the sample.
bool Reader::BlockIsUtf8() {
    auto sample = [this] { return std::string_view(buffer_).substr(pos_, std::min(end_ - pos_, EncodingSampleBytes)); };
    while (sample().size() < EncodingSampleBytes && IsUtf8(sample(), true) && !IsUtf8(sample()) && Fill()) {
    }
    return IsUtf8(sample(), sample().size() == EncodingSampleBytes);
}

// Decodes what the buffer holds, after its first `markBytes`, in the encoding
// just decided; the rest of the input is decoded as it is read.
void Reader::DecodeFromStart(std::size_t markBytes) {
    encoded_.assign(std::string_view(buffer_).substr(pos_ + markBytes, end_ - pos_ - markBytes));
    encodedEnd_ = encoded_.size();
    pos_ = end_ = 0;
    if (eof_) CheckWholeCharacters();
    Decode();
}

char Reader::Delimiter() {
    if (!started_) PrepareStart();
    return delimiter_;
}

bool Reader::HadByteOrderMark() {
    if (!started_) PrepareStart();
    return bom_;
}

Encoding Reader::InputEncoding() {
    if (!started_) PrepareStart();
    return encoding_;
}

bool Reader::Next(RecordBlock& block) {
    if (!started_) PrepareStart();
    if (pos_ == end_ && !Fill()) return false;

    RecordBlock::Record record{block.raw.size(), 0, block.fields.size(), 0, line_};
    enum class State { FieldStart, Unquoted, Quoted, QuoteInQuoted } state = State::FieldStart;
    std::uint64_t quoteLine = line_;
    std::size_t fieldBegin = 0;
    auto relative = [&] { return block.raw.size() - record.rawBegin; };
    auto checkLength = [&](std::size_t added) {
        if (relative() + added > MaxRecordBytes)
            throw CsvError(record.line,
                           rules::FormatText(
                               // xgettext:python-brace-format
                               rules::Translate(language_, rules::N_("a record longer than {bytes} bytes; no "
                                                                     "spreadsheet row is that long")),
                               {{"bytes", rules::IsolatedFor(language_, std::to_string(MaxRecordBytes))}}));
    };
    auto keep = [&](char c) {
        checkLength(1);
        block.raw.push_back(c);
    };
    auto keepRun = [&](const char* begin, std::size_t count) {
        checkLength(count);
        block.raw.append(begin, count);
    };
    // Where the unquoted text from `from` ends in the buffer: at a delimiter, a
    // line end or the end of what is read.
    auto unquotedEnd = [&](std::size_t from) {
        while (from < end_ && buffer_[from] != delimiter_ && buffer_[from] != '\n' && buffer_[from] != '\r') ++from;
        return from;
    };
    auto endField = [&] {
        block.fields.push_back({static_cast<std::uint32_t>(fieldBegin), static_cast<std::uint32_t>(relative())});
    };
    auto peekIs = [&](char wanted) { return (pos_ < end_ || Fill()) && buffer_[pos_] == wanted; };
    auto endRecord = [&](std::string_view lineEnd) {
        endField();
        record.rawEnd = block.raw.size();
        record.fieldCount = block.fields.size() - record.firstField;
        block.records.push_back(record);
        if (!lineEndKnown_ && !lineEnd.empty()) {
            lineEnd_ = lineEnd;
            lineEndKnown_ = true;
        }
        return true;
    };

    // A whole line in the buffer without a quote or a lone carriage return,
    // as most of a cohort's lines are: the same record, split at its
    // delimiters in one pass over its bytes, which also finds its end. A line
    // that is not one of these is read again below, from its start.
    const char* const lineBegin = buffer_.data() + pos_;
    const char* const bufferEnd = buffer_.data() + end_;
    const std::size_t fieldsBefore = block.fields.size();
    for (const char* p = lineBegin; p < bufferEnd; ++p) {
        const char c = *p;
        if (c == '\n' || (c == '\r' && p + 1 < bufferEnd && p[1] == '\n')) {
            const auto length = static_cast<std::size_t>(p - lineBegin);
            if (length > MaxRecordBytes) break;
            block.raw.append(lineBegin, length);
            pos_ = static_cast<std::size_t>(p - buffer_.data()) + (c == '\r' ? 2 : 1);
            ++line_;
            return endRecord(c == '\r' ? "\r\n" : "\n");
        }
        if (c == Quote || c == '\r') break;
        if (c == delimiter_) {
            const auto at = static_cast<std::uint32_t>(p - lineBegin);
            block.fields.push_back({static_cast<std::uint32_t>(fieldBegin), at});
            fieldBegin = at + 1;
        }
    }
    block.fields.resize(fieldsBefore);
    fieldBegin = 0;

    for (;;) {
        if (pos_ == end_ && !Fill()) {
            if (state == State::Quoted)
                throw CsvError(quoteLine, std::string(rules::Translate(
                                              language_, rules::N_("a quoted field is not closed (its quote opens "
                                                                   "on this line)"))));
            return endRecord({});
        }
        // An unquoted field's text, which holds no delimiter or line end, is
        // kept in one piece: most of a cohort's bytes.
        if (state == State::Unquoted || (state == State::FieldStart && buffer_[pos_] != Quote)) {
            const std::size_t stop = unquotedEnd(pos_);
            if (stop > pos_) {
                keepRun(&buffer_[pos_], stop - pos_);
                pos_ = stop;
                state = State::Unquoted;
                continue;
            }
        }
        const char c = buffer_[pos_++];
        if (state == State::Quoted) {
            keep(c);
            if (c == Quote)
                state = State::QuoteInQuoted;
            else if (c == '\n' || (c == '\r' && !peekIs('\n')))
                ++line_;
            continue;
        }
        if (c == '\n' || c == '\r') {
            ++line_;
            if (c == '\r' && peekIs('\n')) {
                ++pos_;
                return endRecord("\r\n");
            }
            return endRecord("\n");
        }
        if (c == delimiter_) {
            endField();
            keep(c);
            fieldBegin = relative();
            state = State::FieldStart;
            continue;
        }
        if (state == State::QuoteInQuoted) {
            if (c != Quote)
                throw CsvError(
                    line_, rules::FormatText(
                               // xgettext:python-brace-format
                               rules::Translate(language_, rules::N_("text after the closing quote of field {field}")),
                               {{"field", rules::IsolatedFor(language_, std::to_string(block.fields.size() -
                                                                                       record.firstField + 1))}}));
            keep(c);
            state = State::Quoted;
            continue;
        }
        if (state == State::FieldStart && c == Quote) {
            state = State::Quoted;
            quoteLine = line_;
        } else {
            state = State::Unquoted;
        }
        keep(c);
    }
}

namespace {

// Starts of text that a reader takes for a byte-order mark, as UTF-8 and as
// Windows-1252 output writes them ("\u00EF\u00BB\u00BF" becomes EF BB BF).
constexpr std::string_view MarkLikeStarts[] = {
    ByteOrderMark,      Utf16LittleEndianMark, Utf16BigEndianMark, "\xC3\xAF\xC2\xBB\xC2\xBF",
    "\xC3\xBF\xC3\xBE", "\xC3\xBE\xC3\xBF",
};

bool StartsAsAMark(std::string_view value) {
    return std::any_of(std::begin(MarkLikeStarts), std::end(MarkLikeStarts),
                       [&](std::string_view mark) { return value.starts_with(mark); });
}

}  // namespace

void AppendField(std::string& out, std::string_view value, char delimiter) {
    const bool needsQuotes = value.find_first_of(std::string{delimiter, Quote, '\n', '\r'}) != std::string_view::npos ||
                             StartsAsAMark(value);
    if (!needsQuotes) {
        out.append(value);
        return;
    }
    out.push_back(Quote);
    for (const char c : value) {
        out.push_back(c);
        if (c == Quote) out.push_back(Quote);
    }
    out.push_back(Quote);
}

}  // namespace vemra::csv

namespace vemra::csv {

std::string_view EncodingName(Encoding encoding) {
    switch (encoding) {
        case Encoding::Utf16LittleEndian:
            return "UTF-16 little-endian";
        case Encoding::Utf16BigEndian:
            return "UTF-16 big-endian";
        case Encoding::Windows1252:
            return "Windows-1252";
        case Encoding::Utf8:
            break;
    }
    return "UTF-8";
}

std::string EncodeUtf16(std::string_view utf8, Encoding encoding) {
    const bool little = encoding == Encoding::Utf16LittleEndian;
    std::string out;
    out.reserve(utf8.size() * 2);
    auto unit = [&](std::uint32_t u) {
        const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
        out.push_back(little ? low : high);
        out.push_back(little ? high : low);
    };
    for (std::size_t k = 0; k < utf8.size();) {
        const auto [length, c] = ReadUtf8Character(utf8, k);
        k += length;
        if (c < 0x10000) {
            unit(c);
        } else {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::string EncodeWindows1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t k = 0; k < utf8.size();) {
        const auto [length, c] = ReadUtf8Character(utf8, k);
        k += length;
        out.push_back(Windows1252Byte(c).value_or(Unencodable));
    }
    return out;
}

std::string EncodeText(std::string_view utf8, Encoding encoding) {
    switch (encoding) {
        case Encoding::Utf16LittleEndian:
        case Encoding::Utf16BigEndian:
            return EncodeUtf16(utf8, encoding);
        case Encoding::Windows1252:
            return EncodeWindows1252(utf8);
        case Encoding::Utf8:
            break;
    }
    return std::string(utf8);
}

bool IsUtf8(std::string_view bytes, bool mayBeCut) {
    for (std::size_t k = 0; k < bytes.size();) {
        bool cut = false;
        const std::size_t length = text::Utf8CharacterLength(bytes, k, &cut);
        if (length == 0) return cut && mayBeCut;
        k += length;
    }
    return true;
}

}  // namespace vemra::csv
