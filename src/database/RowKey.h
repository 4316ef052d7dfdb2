#pragma once

#include <QList>
#include <QString>

namespace velmora {

// The key of one stored row as the file holds it: columns with a literal of
// each one's stored value, read from the file with the row. A statement
// addressed by it matches those very values (a text by its bytes, so one
// stored in bytes that are no valid UTF-8, which no quoted text could match,
// is reached too; a number by its exact value), and no row that holds
// anything else, where a file made by another tool holds one ID twice.
class RowKey {
public:
    // The expression to read for `column`: an SQL literal of its stored value.
    static QString literalOf(const QString& column);

    // Adds `column` with `literal`, as literalOf() read it; false (nothing
    // added) for anything else, which no statement may take.
    bool add(const QString& column, const QString& literal);

    bool isEmpty() const { return parts_.isEmpty(); }
    // The literal of `column`; empty where the key has none.
    QString literal(const QString& column) const;
    // "Nam IS <literal> AND UGR IS <literal>": true for the row's values alone.
    QString condition() const;

    bool operator==(const RowKey&) const = default;

private:
    struct Part {
        QString column, literal;
        bool operator==(const Part&) const = default;
    };
    QList<Part> parts_;
};

}  // namespace velmora
