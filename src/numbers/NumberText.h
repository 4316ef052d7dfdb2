#pragma once

#include <QString>
#include <QStringView>

namespace velmora {

// The number rules of stored fields and shown cells: a field text read as a
// number, a number written as text, and rounding to a step.

// Number from a field text: optional leading "-", digits, the first "." starts
// the fraction and a second ends the number, "E"/"e" ends it with a whole
// decimal exponent (optional sign, digits up to the first other character),
// every other character is skipped; no digits reads 0. Each step is taken in
// extended precision and kept as a double, so the result is the same on every
// machine: "1,5" reads 15, "4.7 кОм" 4.7.
double numberFromText(QStringView text);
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

// The short way for the common field, a plain decimal: an optional "-",
// digits, and an optional "." with at most three digits, fewer than 10^12
// thousandths (at most nine digits before the point). Read by numberFromText and rounded to 0.001 such
// a text is exactly its number of thousandths, which `thousandths` gets
// (signed). False for any other text, which takes the long way.
bool readThousandths(QStringView text, long long& thousandths);
// The double roundToStep(numberFromText(text), 0.001) gives for that text.
double numberOfThousandths(long long thousandths);
// `thousandths` / 1000 * 10^`shift` written exactly, straight from the
// digits, in plain notation without trailing zeros (|shift| below 360 keeps
// it within kNumberTextMax). For 0 <= |shift| <= 9 that is what
// writeNumberText writes for the double above divided by 10^-`shift`.
int writeThousandths(long long thousandths, int shift, char* out);

}  // namespace velmora
