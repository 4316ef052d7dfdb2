/*
 * Turns ten stored texts into signals; load() sends the use flags in a full pass of their own
 * before split() cuts up a single text.
 */
#include "forms/groups/DefinitionLoader.h"

#include "model/ParameterDefinition.h"

namespace velmora {

std::pair<QString, QString> DefinitionLoader::split(const QString& definition) {
    const qsizetype first = definition.indexOf(QLatin1Char(';'));
    if (first < 0) return {definition, QString()};
    const QString rest = definition.mid(first + 1);
    // Without a second ";" indexOf gives -1 and left(-1) keeps the whole rest, so "R;Ом" yields
    // "Ом".
    return {definition.left(first), rest.left(rest.indexOf(QLatin1Char(';')))};
}

void DefinitionLoader::load(const std::array<QString, 10>& definitions) {
    for (int k = 1; k <= 10; ++k)
        emit parameterUsed(k, definitions[k - 1] != ParameterDefinition::kUnused);
    for (int k = 10; k >= 1; --k) {
        if (definitions[k - 1] == ParameterDefinition::kUnused) continue;
        const auto [symbol, unit] = split(definitions[k - 1]);
        emit parameterSymbol(k, symbol);
        emit parameterUnit(k, unit);
    }
}

}  // namespace velmora
