#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// Length as the user sees it: characters (code points), so an emoji or a
// letter outside the basic plane counts once, not as two UTF-16 units.
qsizetype characterCount(const QString& text);

// Text mask: "#" one decimal digit, "*" any run (possibly empty), "?" any one
// character (code point), every other character itself; the whole text must
// match. Linear in the text for a given mask, whatever the input.
bool matchesMask(const QString& text, const QString& mask);

// Value kinds of edit boxes. Integer: optional sign and decimal digits, or a
// hexadecimal number after "$" or "0x"; out of the 32-bit range is no value.
std::optional<int> integerValue(const QString& text);
// Real: optional sign, digits with "." as decimal separator, optional exponent.
std::optional<double> realValue(const QString& text);

}  // namespace velmora
