#include "format/RatingParser.h"

#include "database/StatementMask.h"
#include "format/ParameterCell.h"
#include "format/TextOut.h"
#include "platform/Text.h"

namespace velmora {

namespace {

// Lower case as the Windows-1251 code page knows it: Latin A-Z, Cyrillic А-Я and Ё.
QString lowerCase1251(QString text)
{
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if ((u >= u'A' && u <= u'Z') || (u >= u'А' && u <= u'Я'))
            c = QChar(char16_t(u + 32));
        else if (u == u'Ё')
            c = QChar(u'ё');
    }
    return text;
}

}  // namespace

RatingParser::RatingParser(const CategoryDescriptor& category)
    : ratingMask_(category.ratingMask),
      parseMask_(lowerCase1251(fillText(category.ratingMask, {QStringLiteral("#*")})))
{
    // The mask holds its placeholder once; the cell is built around it directly.
    const qsizetype at = ratingMask_.indexOf(QStringLiteral("%1"));
    ratingBefore_ = fillText(ratingMask_.left(qMax<qsizetype>(at, 0)), {});
    ratingAfter_ = at < 0 ? QString() : fillText(ratingMask_.mid(at + 2), {});
}

QString RatingParser::ratingText(const QString& fieldText) const
{
    QString text;
    TextOut out{text};
    writeRating(out, fieldText);
    return text;
}

QString RatingParser::parse(const QString& cell)
{
    QString rating = QStringLiteral("0");
    if (matchesMask(lowerCase1251(cell), parseMask_)) {
        const qsizetype blank = cell.indexOf(QLatin1Char(' '));
        rating = cell.left(blank) + cell.mid(blank + 100);
    }
    rating_ = rating;
    return rating;
}

}  // namespace velmora
