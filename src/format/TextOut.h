#pragma once

#include <QChar>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

namespace velmora {

// A text that the cell writers (ParameterCell, NominalDisplay, RatingParser)
// append their pieces to, for a cell made as a text of its own.
struct TextOut {
    QString& text;
    void add(QStringView piece) { text.append(piece); }
    void add(QLatin1StringView piece) { text.append(piece); }
    void add(QChar c) { text.append(c); }
};

}  // namespace velmora
