#include "Csv.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

namespace vemra::csv {
namespace {

constexpr char Quote = '"';
constexpr std::size_t ReadSize = 1 << 20;
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
constexpr char CandidateDelimiters[] = {',', ';', '\t'};

std::string LineText(std::uint64_t line) {
    return "line " + std::to_string(line) + ": ";
}

}  // namespace

CsvError::CsvError(std::uint64_t line, const std::string& message)
    : std::runtime_error(LineText(line) + message), line(line) {}

void RecordBlock::Clear() {
    raw.clear();
    fields.clear();
    records.clear();
}

std::string_view RecordBlock::RawRecord(std::size_t record) const {
    const Record& r = records[record];
    return std::string_view(raw).substr(r.rawBegin, r.rawEnd - r.rawBegin);
}

std::string_view RecordBlock::RawFields(std::size_t record, std::size_t first, std::size_t last) const {
    const Record& r = records[record];
    if (first >= last || first >= r.fieldCount) return {};
    last = std::min(last, r.fieldCount);
    const FieldSpan& a = fields[r.firstField + first];
    const FieldSpan& b = fields[r.firstField + last - 1];
    return std::string_view(raw).substr(r.rawBegin + a.begin, b.end - a.begin);
}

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
        if (text[k] == Quote) ++k;  // a doubled quote stands for one
    }
    return scratch;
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
    for (std::size_t k = 1; k < std::size(CandidateDelimiters); ++k)
        if (counts[k] > counts[best]) best = k;
    return CandidateDelimiters[best];
}

Reader::Reader(int fd, char delimiter) : fd_(fd), delimiter_(delimiter) {}

// Reads more input after what the buffer holds; false at the end of the input.
bool Reader::Fill() {
    if (eof_) return false;
    if (pos_ == end_) pos_ = end_ = 0;
    if (buffer_.size() < end_ + ReadSize) buffer_.resize(end_ + ReadSize);
    for (;;) {
        const ssize_t n = ::read(fd_, buffer_.data() + end_, ReadSize);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::runtime_error(std::string("cannot read the input: ") + std::strerror(errno));
        if (n == 0) {
            eof_ = true;
            return false;
        }
        end_ += static_cast<std::size_t>(n);
        bytesRead_ += static_cast<std::uint64_t>(n);
        return true;
    }
}

// Takes off a byte-order mark and detects the delimiter from the first line.
void Reader::PrepareStart() {
    started_ = true;
    auto head = [this] { return std::string_view(buffer_).substr(pos_, end_ - pos_); };
    while (head().size() < ReadSize && head().find('\n') == std::string_view::npos && Fill()) {
    }
    if (head().starts_with(ByteOrderMark)) {
        bom_ = true;
        pos_ += ByteOrderMark.size();
    }
    if (delimiter_ == 0) delimiter_ = DetectDelimiter(head());
}

char Reader::Delimiter() {
    if (!started_) PrepareStart();
    return delimiter_;
}

bool Reader::HadByteOrderMark() {
    if (!started_) PrepareStart();
    return bom_;
}

bool Reader::Next(RecordBlock& block) {
    if (!started_) PrepareStart();
    if (pos_ == end_ && !Fill()) return false;

    RecordBlock::Record record{block.raw.size(), 0, block.fields.size(), 0, line_};
    enum class State { FieldStart, Unquoted, Quoted, QuoteInQuoted } state = State::FieldStart;
    std::uint64_t quoteLine = line_;
    std::size_t fieldBegin = 0;
    auto relative = [&] { return block.raw.size() - record.rawBegin; };
    auto endField = [&] {
        if (relative() > std::numeric_limits<std::uint32_t>::max())
            throw CsvError(record.line, "a record longer than 4 GB");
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

    for (;;) {
        if (pos_ == end_ && !Fill()) {
            if (state == State::Quoted)
                throw CsvError(quoteLine, "a quoted field is not closed (its quote opens on this line)");
            return endRecord({});
        }
        const char c = buffer_[pos_++];
        if (state == State::Quoted) {
            block.raw.push_back(c);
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
            block.raw.push_back(c);
            fieldBegin = relative();
            state = State::FieldStart;
            continue;
        }
        if (state == State::QuoteInQuoted) {
            if (c != Quote)
                throw CsvError(line_, "text after the closing quote of field " +
                                          std::to_string(block.fields.size() - record.firstField + 1));
            block.raw.push_back(c);
            state = State::Quoted;
            continue;
        }
        if (state == State::FieldStart && c == Quote) {
            state = State::Quoted;
            quoteLine = line_;
        } else {
            state = State::Unquoted;
        }
        block.raw.push_back(c);
    }
}

void AppendField(std::string& out, std::string_view value, char delimiter) {
    const bool needsQuotes = value.find_first_of(std::string{delimiter, Quote, '\n', '\r'}) != std::string_view::npos;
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
