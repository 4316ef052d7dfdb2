#pragma once

#include "model/Category.h"

#include <QString>

namespace velmora {

// What the stock dialogs and the group removal of one category differ in,
// besides the nouns and the table name of its CategoryDescriptor.
struct StockCategoryValues {
    Category category;
    int takeIcon;  // window icon of the take dialog
    int putIcon;   // window icon of the put dialog
};

const StockCategoryValues& stockValues(Category category);

// "Введите нужное вам количество <genitive plural>": the prompt of both dialogs.
QString quantityPrompt(const CategoryDescriptor& d);

}  // namespace velmora
