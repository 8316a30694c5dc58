// CSV as spreadsheets write it, read record by record and kept byte for byte.
//
// The reader never re-quotes anything: each record keeps its raw bytes (without
// its line end) and the raw span of each field, so that a record can be written
// back exactly as it came and only the fields the caller needs are decoded.
// Quoted fields may hold delimiters, doubled quotes and line breaks; a UTF-8
// byte-order mark is taken off; CRLF, LF and lone CR all end a record. Text
// that starts with a UTF-16 byte-order mark (a spreadsheet's "Unicode text"),
// or that has none but looks like UTF-16 (Utf16WithoutMark), is read as
// UTF-16 and handed on as UTF-8; so is text whose first block is not UTF-8,
// read as Windows-1252 (a Western spreadsheet's "CSV"). A record longer than
// 1 MB stops the reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/rules/Language.h"

namespace vemra::csv {

// A file that cannot be read as CSV; `line` is the 1-based line where the
// problem starts.
struct CsvError : std::runtime_error {
    CsvError(std::uint64_t line, const std::string& message);
    std::uint64_t line;
    std::string message;  // without the line
};

// The input cannot be read (not a file, an I/O error).
struct ReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// How the input's text was stored.
enum class Encoding { Utf8, Utf16LittleEndian, Utf16BigEndian, Windows1252 };

// "UTF-8", "UTF-16 little-endian", "UTF-16 big-endian", "Windows-1252".
std::string_view EncodingName(Encoding encoding);

// UTF-8 text (as the reader hands it on, unpaired surrogates included) as
// UTF-16 in the given byte order.
std::string EncodeUtf16(std::string_view utf8, Encoding encoding);

// UTF-8 text as Windows-1252: each character as its byte, the five bytes that
// name no character as they were read, '?' for a character the code page
// has not.
std::string EncodeWindows1252(std::string_view utf8);

// UTF-8 text (as the reader hands it on) in `encoding`.
std::string EncodeText(std::string_view utf8, Encoding encoding);

// Whether the bytes are UTF-8: no overlong forms, no surrogates, nothing past
// U+10FFFF. With `mayBeCut`, a character cut off at the end still counts.
bool IsUtf8(std::string_view bytes, bool mayBeCut = false);

// One field's bytes in its record's raw text, quotes included.
struct FieldSpan {
    std::uint32_t begin;
    std::uint32_t end;
};

// Records read into one shared buffer: each record's raw bytes and fields.
struct RecordBlock {
    struct Record {
        std::size_t rawBegin;
        std::size_t rawEnd;
        std::size_t firstField;
        std::size_t fieldCount;
        std::uint64_t line;  // the line the record starts on
    };
    std::string raw;
    std::vector<FieldSpan> fields;  // relative to the record's rawBegin
    std::vector<Record> records;

    void Clear();
    std::string_view RawRecord(std::size_t record) const;
    std::size_t FieldCount(std::size_t record) const { return records[record].fieldCount; }
    // The raw bytes of fields [first, last) of a record, with the delimiters between them.
    std::string_view RawFields(std::size_t record, std::size_t first, std::size_t last) const;
    // The field's value: outer quotes taken off and doubled quotes made single.
    // `scratch` holds the text when it had to be unescaped.
    std::string_view Field(std::size_t record, std::size_t field, std::string& scratch) const;
};

// The byte order of UTF-16 text without a byte-order mark, as some programs
// write text, when the input starts with `head`: a zero byte in at least half
// of its first byte pairs, as in every ASCII character, always in the same
// place of the pair and never in the other. Nothing for any other text,
// including text that starts with a byte-order mark.
std::optional<Encoding> Utf16WithoutMark(std::string_view head);

// The delimiter a header line uses: the most frequent of comma, semicolon and
// tab outside quotes; comma when none occurs.
char DetectDelimiter(std::string_view head);

// Streams records from a file descriptor. The delimiter is detected from the
// first line unless given.
class Reader {
public:
    // `delimiter` 0 means: detect it from the first line. Errors say what is
    // wrong in `language`.
    Reader(int fd, char delimiter, rules::Language language = rules::Language::English);
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Appends the next record to `block`; false at the end of the input.
    // Throws CsvError for an unterminated quote, text after a closing quote or
    // a record longer than 1 MB, and ReadError when the input cannot be read.
    bool Next(RecordBlock& block);

    char Delimiter();
    bool HadByteOrderMark();  // false for UTF-16 recognised without one
    Encoding InputEncoding();
    // The line end of the first record ("\r\n" or "\n"), "\n" when it had none.
    std::string_view LineEnd() const { return lineEnd_; }
    // Bytes of the input taken up by the records returned so far (for UTF-16
    // input an estimate: decoded text waiting in the buffer counts as read).
    std::uint64_t BytesConsumed() const {
        const std::uint64_t waiting = (end_ - pos_) + encodedEnd_;
        return bytesRead_ > waiting ? bytesRead_ - waiting : 0;
    }

private:
    bool Fill();
    bool ReadRaw(std::string& into, std::size_t at, std::size_t& end);
    std::size_t Decode();
    void CheckWholeCharacters() const;
    std::size_t DecodeUtf16();
    std::size_t DecodeWindows1252();
    void PrepareStart();
    bool BlockIsUtf8();
    void DecodeFromStart(std::size_t markBytes);

    int fd_;
    char delimiter_;
    rules::Language language_;
    bool started_ = false;
    bool bom_ = false;
    bool eof_ = false;
    Encoding encoding_ = Encoding::Utf8;
    std::string encoded_;  // UTF-16 or Windows-1252 bytes read but not yet decoded
    std::size_t encodedEnd_ = 0;
    std::string buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::uint64_t line_ = 1;
    std::uint64_t bytesRead_ = 0;
    std::string_view lineEnd_ = "\n";
    bool lineEndKnown_ = false;
};

// The field as CSV: quoted when it holds the delimiter, a quote or a line
// break, or when it starts as a byte-order mark does (in UTF-8 or, as a
// Windows-1252 file holds it, in that code page), which a reader would take
// off a file's start.
void AppendField(std::string& out, std::string_view value, char delimiter);

}  // namespace vemra::csv
