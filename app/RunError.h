// A run-time failure inside a command: an error number and its description,
// shown to the user once per command in the three-line error message.
#pragma once

#include <QString>
#include <cstdint>

namespace vemra::app {

struct RunError {
    std::int32_t number = 0;
    QString description;
};

// The runtime's own error numbers for the failures of the program's code.
inline constexpr std::int32_t ErrOverflow = 6;
inline constexpr std::int32_t ErrDivisionByZero = 11;
inline constexpr std::int32_t ErrTypeMismatch = 13;

inline RunError TypeMismatch() {
    return {ErrTypeMismatch, QStringLiteral("Type mismatch")};
}
inline RunError Overflow() {
    return {ErrOverflow, QStringLiteral("Overflow")};
}
inline RunError DivisionByZero() {
    return {ErrDivisionByZero, QStringLiteral("Division by zero")};
}

// numerator / denominator, failing as the runtime does on a zero denominator.
inline double Divide(double numerator, double denominator) {
    if (denominator == 0.0) throw DivisionByZero();
    return numerator / denominator;
}

// The three lines: what was attempted, whom to tell, and
// "Code :" with the number (a blank in front unless negative), a blank and
// the description. Lines end in carriage return and line feed.
QString ErrorReport(const QString& attempted, const RunError& error);

}  // namespace vemra::app
