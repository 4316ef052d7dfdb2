/*
 * Turns a marking into an SQL LIKE test on Nam.
 */
#include "forms/parts/MarkingCondition.h"

#include "platform/LikeExtension.h"
#include "platform/Text.h"

namespace velmora {

QString sameMarkingCondition(const QString& marking) {
    // A_1 goes in as A\_1, so AB1 does not match.
    return fillSql(QStringLiteral("Nam LIKE '%1' ESCAPE '\\'"), {likeLiteral(marking)});
}

}  // namespace velmora
