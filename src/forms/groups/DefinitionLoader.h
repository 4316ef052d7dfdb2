#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <utility>

namespace velmora {

// Spreads a group's ten stored definitions over the editing form: first
// whether each parameter is in use (1 to 10), then, for the parameters in
// use, its symbol and unit (10 down to 1). Only the exact text "-" means not
// in use; a parameter not in use gets no texts, so its box keeps what it held.
class DefinitionLoader : public QObject {
    Q_OBJECT
public:
    // The symbol is the text before the first ";", the unit the text between
    // the first and a second ";"; without ";" the whole text is the symbol.
    static std::pair<QString, QString> split(const QString& definition);

    // Entry 0; each reaction of the owner runs to its end before the next exit.
    void load(const std::array<QString, 10>& definitions);

signals:
    void parameterUsed(int parameter, bool used);
    void parameterSymbol(int parameter, const QString& symbol);
    void parameterUnit(int parameter, const QString& unit);
};

}  // namespace velmora
