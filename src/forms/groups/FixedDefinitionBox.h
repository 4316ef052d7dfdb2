#pragma once

#include "forms/groups/DefinitionFrame.h"

namespace velmora {

// What a fixed parameter box shows: symbol and units with their tooltips.
struct FixedDefinitionShown {
    QString symbol, symbolTip, unit, unitTip;
};

// A read-only box showing one of the two parameters that the value variant
// fixes (nominal and rating). It only shows: the form stores its own constants.
class FixedDefinitionBox : public DefinitionFrame {
    Q_OBJECT
public:
    FixedDefinitionBox(int parameter, const QPoint& place, const FixedDefinitionShown& shown,
                       QWidget* parent);
};

}  // namespace velmora
