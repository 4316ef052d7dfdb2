#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// Fills "%1".."%21" in one pass, left to right. A placeholder followed by a
// digit is not matched ("%1" never inside "%12"), "%%" gives "%", and a
// substituted value is never scanned again. Missing values fill as "".
QString fillText(const QString& mask, const QStringList& values);
// The same for SQL: every substituted value has its single quotes doubled.
QString fillSql(const QString& mask, const QStringList& values);
// Single quotes doubled.
QString sqlQuoted(const QString& value);

// Length as the user sees it: characters (code points), so an emoji or a
// letter outside the basic plane counts once, not as two UTF-16 units.
qsizetype characterCount(const QString& text);

// Text mask: "#" one decimal digit, "*" any run (possibly empty), "?" any one
// character (code point), every other character itself; the whole text must
// match. Linear in the text for a given mask, whatever the input.
bool matchesMask(const QString& text, const QString& mask);

// Number from a field text: optional leading "-", digits, the first "." starts
// the fraction and a second ends the number, "E"/"e" ends it with a whole
// decimal exponent (optional sign, digits up to the first other character),
// every other character is skipped; no digits reads 0. Each step is taken in
// extended precision and kept as a double, so the result is the same on every
// machine: "1,5" reads 15, "4.7 кОм" 4.7.
double numberFromText(const QString& text);
// At most 15 significant digits, plain notation, "." separator, no trailing
// zeros or "."; 0 is "0"; |x| < 1 keeps the integer digit 0. The digits are
// found by scaling in extended precision, so 0.999999999999996 is "1".
QString textFromNumber(double value);
// The same text written into `out` (at least kNumberTextMax chars); returns
// its length. For building cell texts without a string per number.
inline constexpr int kNumberTextMax = 400;
int writeNumberText(double value, char* out);
// The same text found by scaling alone, step by step; textFromNumber takes a
// shortcut through the shortest round-trip digits where they are the same.
QString textFromNumberStepwise(double value);
double roundToStep(double value, double step = 0.001);

// Value kinds of edit boxes. Integer: optional sign and decimal digits, or a
// hexadecimal number after "$" or "0x"; out of the 32-bit range is no value.
std::optional<int> integerValue(const QString& text);
// Real: optional sign, digits with "." as decimal separator, optional exponent.
std::optional<double> realValue(const QString& text);

}  // namespace velmora
