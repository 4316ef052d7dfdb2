#pragma once

#include "model/Category.h"
#include "format/CellValueExtractorPart.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace velmora {

// Reads the parameter cells of the selected row back into value texts for the
// editing form: parameters 1..10 on named pages, 3..10 on value pages.
class CellValueExtractor {
public:
    explicit CellValueExtractor(Variant variant);

    // parameterCells[k-1] is the cell of parameter k (see
    // ParameterCell::parameterCells); missing entries read as "". Runs every
    // part in parameter order and returns the value of parameter 10.
    QString extract(const QStringList& parameterCells);

    int firstParameter() const { return firstParameter_; }
    // The value extracted last for parameter k (1..10); no value before the
    // first extraction and for the parameters this page does not serve.
    std::optional<QString> value(int parameter) const;

private:
    int firstParameter_;
    std::array<CellValueExtractorPart, 10> parts_;
};

}  // namespace velmora
