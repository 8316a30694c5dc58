// The CSV reader on its own: what spreadsheets write.
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Csv.h"

namespace vemra {
namespace {

using csv::CsvError;
using csv::RecordBlock;

// All records of a text, each as its decoded fields.
struct Parsed {
    // One inner vector per record. Rows may differ in length: "a,b,c\n,,\n1\n" gives rows of
    // three, three and one field, with nothing padded.
    std::vector<std::vector<std::string>> rows;
    // The bytes of each record as they stood in the text, with quotes kept and the line end left
    // off, so raw[1] of a CRLF file holds no "\r".
    std::vector<std::string> raw;
    char delimiter;
    bool bom;
    // A lone CR is reported here as "\n"; only CRLF comes back as "\r\n".
    std::string lineEnd;
    csv::Encoding encoding;
};

// Feeds the text to the reader through a pipe, as the reader takes a file descriptor. The default
// delimiter of 0 leaves the choice to the reader, which is what the delimiter checks in these
// tests depend on.
Parsed Parse(const std::string& text, char delimiter = 0) {
    int pipeEnds[2];
    EXPECT_EQ(pipe(pipeEnds), 0);
    // The whole text is written before reading starts, so it must fit in the pipe's buffer: with
    // no one reading yet, a longer text would block here forever.
    EXPECT_EQ(write(pipeEnds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // Without this close the reader would never see the end of the input and would wait for more.
    close(pipeEnds[1]);
    csv::Reader reader(pipeEnds[0], delimiter);
    RecordBlock block;
    Parsed parsed;
    try {
        // The records are taken from the block only after Next has returned false, so they must
        // still be there after that last call.
        while (reader.Next(block)) {
        }
    } catch (...) {
        // Broken quoting ends the loop with a CsvError. The read end is closed first and the same
        // exception passed on, so the quoting test can look at its line.
        close(pipeEnds[0]);
        throw;
    }
    close(pipeEnds[0]);
    // Lent to Field for each call in turn. emplace_back builds a string of its own from every
    // result before the next call can reuse the buffer.
    std::string scratch;
    for (std::size_t r = 0; r < block.records.size(); ++r) {
        parsed.rows.emplace_back();
        for (std::size_t f = 0; f < block.FieldCount(r); ++f)
            parsed.rows.back().emplace_back(block.Field(r, f, scratch));
        parsed.raw.emplace_back(block.RawRecord(r));
    }
    // Asked after the loop, because these answers come from the text and not from the constructor.
    parsed.delimiter = reader.Delimiter();
    parsed.bom = reader.HadByteOrderMark();
    parsed.lineEnd = reader.LineEnd();
    parsed.encoding = reader.InputEncoding();
    return parsed;
}

using Rows = std::vector<std::vector<std::string>>;

TEST(CsvReader, ReadsWhatSpreadsheetsWrite) {
    struct Case {
        const char* name;
        std::string text;
        Rows rows;
        char delimiter;
        const char* lineEnd;
    };
    // The header decides the delimiter: "id;glucose" selects the semicolon, so "5,2" stays one
    // field. A header with no delimiter, such as "a", gives a comma. A final line end adds no row,
    // while an empty line between two others is a row with one empty field.
    const Case cases[] = {
        {"plain LF", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}, ',', "\n"},
        {"CRLF, no final line end", "a,b\r\n1,2", {{"a", "b"}, {"1", "2"}}, ',', "\r\n"},
        {"quoted delimiter, quote and line break",
         "a,b\n\"x, \"\"y\"\"\r\nz\",2\n",
         {{"a", "b"}, {"x, \"y\"\r\nz", "2"}},
         ',',
         "\n"},
        {"semicolons with decimal commas", "id;glucose\n1;5,2\n", {{"id", "glucose"}, {"1", "5,2"}}, ';', "\n"},
        {"tab", "a\tb\n1\t2\n", {{"a", "b"}, {"1", "2"}}, '\t', "\n"},
        {"empty cells and a short row", "a,b,c\n,,\n1\n", {{"a", "b", "c"}, {"", "", ""}, {"1"}}, ',', "\n"},
        {"blank line in the middle is a row", "a\n\n1\n", {{"a"}, {""}, {"1"}}, ',', "\n"},
        {"lone CR ends a record", "a,b\r1,2\r", {{"a", "b"}, {"1", "2"}}, ',', "\n"},
        {"quote inside an unquoted field stays", "a\n5\"\n", {{"a"}, {"5\""}}, ',', "\n"},
        {"semicolon in a quoted header does not count", "\"a;b\",c\n1,2\n", {{"a;b", "c"}, {"1", "2"}}, ',', "\n"},
    };
    for (const Case& c : cases) {
        const Parsed parsed = Parse(c.text);
        EXPECT_EQ(parsed.rows, c.rows) << c.name;
        EXPECT_EQ(parsed.delimiter, c.delimiter) << c.name;
        EXPECT_EQ(parsed.lineEnd, c.lineEnd) << c.name;
    }
}

TEST(CsvReader, TakesOffTheByteOrderMarkAndKeepsRawBytes) {
    const Parsed parsed = Parse("\xEF\xBB\xBFglucose;insulin\r\n\"5,0\";60\r\n");
    EXPECT_TRUE(parsed.bom);
    // A mark left in place would become part of the first column's name, and a lookup of "glucose"
    // would miss it.
    EXPECT_EQ(parsed.rows[0][0], "glucose");
    EXPECT_EQ(parsed.raw[1], "\"5,0\";60");
    EXPECT_EQ(parsed.rows[1][0], "5,0");
}

TEST(CsvReader, RefusesBrokenQuotingNamingTheLine) {
    struct Case {
        std::string text;
        std::uint64_t line;
    };
    const Case cases[] = {
        {"a,b\n1,2\n3,\"open\n4,5\n", 3},  // unterminated: the line where the quote opens
        {"a,b\n1,\"x\"y\n", 2},            // text after a closing quote
    };
    for (const Case& c : cases) {
        try {
            Parse(c.text);
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const CsvError& error) {
            EXPECT_EQ(error.line, c.line) << c.text;
            EXPECT_NE(std::string(error.what()).find("line " + std::to_string(c.line) + ":"), std::string::npos);
        }
    }
}

// Quoting depends on the delimiter in use: "102,8" stays bare between semicolons, but a comma in a
// comma-separated file forces quotes. A quote inside the field forces them too and is doubled. The
// bars only keep the four results apart in one string.
TEST(CsvWriter, QuotesOnlyWhatNeedsIt) {
    std::string out;
    csv::AppendField(out, "ok", ',');
    out += '|';
    csv::AppendField(out, "row has 5 fields, the header 4", ',');
    out += '|';
    csv::AppendField(out, "102,8", ';');
    out += '|';
    csv::AppendField(out, "say \"hi\"", ';');
    EXPECT_EQ(out, "ok|\"row has 5 fields, the header 4\"|102,8|\"say \"\"hi\"\"\"");
}

// A field that starts as a byte-order mark does, written first in a file,
// would be taken off as one when the file is read again.
TEST(CsvWriter, QuotesAFieldThatStartsAsAByteOrderMark) {
    const std::string marks[] = {"\xEF\xBB\xBFx", "\xFE\xFFx", "\xFF\xFEx",
                                 // As Windows-1252 output writes them: EF BB BF, FE FF, FF FE.
                                 "\u00EF\u00BB\u00BFx", "\u00FE\u00FFx", "\u00FF\u00FEx"};
    for (const std::string& mark : marks) {
        std::string out;
        csv::AppendField(out, mark, ',');
        EXPECT_EQ(out, '"' + mark + '"');
        // The field opens the text here, the one place where its first bytes could pass for a
        // mark.
        const Parsed again = Parse(out + ",b\n");
        ASSERT_EQ(again.rows.size(), 1u);
        // The reader hands out UTF-8, so the bytes must be encoded back before comparing. FE FF is
        // not UTF-8 and is read as the two characters U+00FE U+00FF; EncodeText with the detected
        // encoding restores the two bytes.
        EXPECT_EQ(csv::EncodeText(again.rows[0][0], again.encoding), mark);
    }
    // Further into the field the same bytes mean nothing special and need no quotes.
    std::string out;
    csv::AppendField(out, "x\xFE\xFF", ',');
    EXPECT_EQ(out, "x\xFE\xFF");
}

// Text whose start is not UTF-8 is Windows-1252; each of its bytes is read as
// its character and written back as the same byte.
TEST(CsvReader, ReadsTextThatIsNotUtf8AsWindows1252) {
    std::string bytes;
    // All 128 values above ASCII. None is a quote, comma or line end, so they stay together in one
    // field.
    for (int b = 0x80; b <= 0xFF; ++b) bytes += static_cast<char>(b);
    const Parsed parsed = Parse("a,b\n" + bytes + ",\xB5U/ml\n");
    EXPECT_EQ(parsed.encoding, csv::Encoding::Windows1252);
    ASSERT_EQ(parsed.rows.size(), 2u);
    EXPECT_EQ(parsed.rows[1][1], "\u00B5U/ml");
    // Three bytes, because the euro sign takes that many in UTF-8.
    EXPECT_EQ(parsed.rows[1][0].substr(0, 3), "\u20AC");  // 0x80, the euro sign
    EXPECT_EQ(csv::EncodeWindows1252(parsed.rows[1][0]), bytes);
    EXPECT_EQ(csv::EncodeWindows1252("\u00B0 \u4E00"), "\xB0 ?");  // no byte for a CJK character
    EXPECT_EQ(Parse("a,\xC2\xB5U/ml\n").encoding, csv::Encoding::Utf8);
    // B5 alone is not valid UTF-8, but the mark outranks it. The mark is in octal because a hex
    // escape would take the following "a" as another digit.
    EXPECT_EQ(Parse("\357\273\277a,\xB5\n").encoding, csv::Encoding::Utf8);  // a mark decides
}

TEST(CsvReader, KnowsUtf8) {
    struct Case {
        const char* name;
        std::string bytes;
        bool utf8;
        // The expected answer when the second argument is true, which forgives only a sequence cut
        // off by the end of the bytes. E2 82 at the end passes, as a third byte could follow; E2
        // 82 before "a" fails either way, as the next byte is known and wrong.
        bool utf8IfCut;
    };
    const Case cases[] = {
        {"ascii", "abc", true, true},
        {"two, three and four bytes", "\xC2\xB5\xE2\x82\xAC\xF0\x9F\x98\x80", true, true},
        {"a lone continuation", "\xB5", false, false},
        {"an overlong form", "\xC0\xAF", false, false},
        {"an overlong three-byte form", "\xE0\x80\xAF", false, false},
        {"a surrogate", "\xED\xA0\x80", false, false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false, false},
        {"cut at the end", "a\xE2\x82", false, true},
        {"a lead before ASCII", "\342\202a", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(csv::IsUtf8(c.bytes), c.utf8) << c.name;
        EXPECT_EQ(csv::IsUtf8(c.bytes, true), c.utf8IfCut) << c.name;
    }
}

}  // namespace
}  // namespace vemra
