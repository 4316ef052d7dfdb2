#pragma once

#include <QString>

#include <functional>

namespace velmora {

class MessageBoxes;
class NumberBox;

// One link of the search's check chain: a value from `low` to `high`, tested
// as typed, is written back rounded to 0.001, the rest of the chain runs and
// then the box turns white; any other value, or none, shows `failure` and
// then highlights the box, and the chain ends there.
void checkInRange(MessageBoxes& boxes, NumberBox* box, double low, double high, const QString& failure,
                  const std::function<void()>& next);

}  // namespace velmora
