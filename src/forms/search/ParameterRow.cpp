/*
 * Keeps one search line in step with the chosen group. define() and disable() both go through
 * setUsed(), so the controls, inUse_ and the comparison change together; check() and searchValue()
 * then rely on inUse_ alone.
 */
#include "forms/search/ParameterRow.h"

#include "forms/search/ConditionRow.h"
#include "forms/search/RangeCheck.h"
#include "platform/NumberBox.h"
#include "platform/Widgets.h"

#include <QLabel>
#include <QPushButton>

namespace velmora {

// "U;V;max" gives the symbol "Umax" and the unit "V"; "h;mm" gives "h" and "mm". A third ";" stays
// in the symbol.
std::optional<SplitDefinition> splitDefinition(const QString& definition) {
    const qsizetype first = definition.indexOf(QLatin1Char(';'));
    if (first < 0) return std::nullopt;
    const QString rest = definition.mid(first + 1);
    const qsizetype second = rest.indexOf(QLatin1Char(';'));
    if (second < 0) return SplitDefinition{definition.left(first), rest};
    return SplitDefinition{definition.left(first) + rest.mid(second + 1), rest.left(second)};
}

ParameterRow::ParameterRow(MessageBoxes& boxes, const SearchRowControls& controls, QString failureText)
    : boxes_(boxes), c_(controls), failureText_(std::move(failureText)) {}

void ParameterRow::setUsed(bool used) {
    c_.value->setEnabled(used);
    c_.unit->setEnabled(used);
    c_.symbol->setEnabled(used);
    inUse_ = used;
    c_.conditionButton->setEnabled(used);
    c_.condition->setInUse(used);
}

void ParameterRow::disable() { setUsed(false); }

void ParameterRow::define(const QString& definition) {
    setUsed(true);
    // Without ";" both captions keep what they showed.
    if (const auto split = splitDefinition(definition)) {
        c_.symbol->setText(split->symbol);
        if (auto* label = qobject_cast<QLabel*>(c_.unit)) label->setText(split->unit);
        showDefinitionInName(c_.value, split->symbol, split->unit);
    }
    c_.value->setText(QStringLiteral("0.000"));
}

void ParameterRow::check(const std::function<void()>& next) {
    if (!inUse()) {
        next();
        return;
    }
    checkInRange(boxes_, c_.value, -kLimit, kLimit, failureText_, next);
}

// Unlike the nominal and rating lines, hiding leaves the comparison alone: here the group decides
// it, not the panel.
void ParameterRow::setVisible(bool visible) {
    c_.value->setVisible(visible);
    c_.unit->setVisible(visible);
    c_.symbol->setVisible(visible);
    c_.conditionButton->setVisible(visible);
}

double ParameterRow::searchValue() const {
    // Paired with the comparison "<>" this value excludes no number from -10 000 000 to 10 000
    // 000, so an unused parameter does not narrow the search.
    if (!inUse()) return kUnusedValue;
    return c_.value->real().value_or(0.0);
}

}  // namespace velmora
