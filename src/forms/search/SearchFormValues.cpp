/*
 * Builds the texts, hints, label positions, Tab order and key rules that tell the six search forms
 * apart, one row per category. The first call of searchFormValues fills a static table, and later
 * calls only pick a row from it by the category's number. Each row starts in make, which joins
 * short word forms into the longer statuses and boxes; the resistor and capacitor rows then pass
 * through valueVariant, which adds their nominal and rating lines. The marking limit is read from
 * the category table, so that table is built on the way.
 */
#include "forms/search/SearchFormValues.h"

#include "database/StatementMask.h"

#include <array>

namespace velmora {

namespace {

// Diodes and Transistors: Tab goes through the controls in the order they
// were first made in: the first row's value and condition, the choice and
// the panels, the further values, then their conditions.
QStringList creationOrder() {
    // These strings must equal the control names the form gives, letter by letter. The whole list
    // comes to 31: ten here, nine value boxes, three buttons and nine condition buttons. The
    // nominal's unit list is absent, as the named variant has none.
    QStringList names{QStringLiteral("ValueBox1"),     QStringLiteral("ConditionButton1"),
                      QStringLiteral("ParametersRadio"), QStringLiteral("GroupList"),
                      QStringLiteral("TextFindButton"),  QStringLiteral("CommentRadio"),
                      QStringLiteral("TextBackButton"),  QStringLiteral("CommentBox"),
                      QStringLiteral("MarkingBox"),      QStringLiteral("ParameterBackButton")};
    for (int k = 2; k <= 10; ++k) names << QStringLiteral("ValueBox%1").arg(k);
    names << QStringLiteral("ParameterFindButton") << QStringLiteral("MarkingRadio")
          << QStringLiteral("ChoiceFindButton");
    for (int k = 2; k <= 10; ++k) names << QStringLiteral("ConditionButton%1").arg(k);
    return names;
}

SearchFormValues make(Category c, QString caption, int icon, QString choiceHint, QString textHint,
                      QString markingHint, QString groupLabel, QRect groupLabelGeometry, int commentLabelLeft,
                      QString noun, QString found, QString notFound, QString notFoundBox, QString typeGenitive,
                      QString genitivePlural, QString markingDashBox, NumberBox::Rules valueBoxRules) {
    // Fills %1 with a and %2 with b; masks with a single place leave b at its default.
    const auto box = [](const QString& mask, const QString& a, const QString& b = {}) { return fillText(mask, {a, b}); };
    SearchFormValues v;
    v.category = c;
    v.caption = caption;
    v.icon = icon;
    v.choiceFindHint = choiceHint;
    v.parameterFindHint = choiceHint;
    v.textFindHint = textHint;
    v.markingHint = markingHint;
    v.groupLabel = groupLabel;
    v.groupLabelGeometry = groupLabelGeometry;
    v.commentLabelLeft = commentLabelLeft;
    v.noGroupStatus = box(QStringLiteral("Не найдено ни одной группы (%1)"), noun);
    // Joined by hand, not through box, because %1 has to survive for the error code. For diodes
    // the result is "Ошибка %1 (диоды)", still a mask.
    v.errorStatus = QStringLiteral("Ошибка %1 (") + noun + QLatin1Char(')');
    v.noDefinitionsStatus = box(QStringLiteral("Нет параметров у группы (%1,поиск)"), noun);
    v.noGroupBox = box(QStringLiteral("Не выбрана группа (тип %1).Вы используете поиск \r\n%2 по параметрам и "
                                      "группе.Значит надо выбрать \r\nгруппу и задать условия.\r\nЛогично?! "),
                       typeGenitive, genitivePlural);
    v.foundStatus = found;
    v.notFoundStatus = notFound;
    // The tail begins with a comma and agrees with a genitive plural, so the caller passes
    // "резисторов", not "резисторы".
    v.notFoundBox = notFoundBox + QStringLiteral(",удовлетворяющих условиям поиска не найдено.\r\nПопробуйте "
                                                 "задать другие условия ");
    // Taking the number from the descriptor keeps the message in step with the category table:
    // diodes give 10, the other parts 30. A limit changed there needs no edit here.
    v.markingTooLongBox = box(QStringLiteral("Допустимая длина маркировки-%1 символов.Исправьте "),
                              QString::number(descriptor(c).markingMax));
    // For the other four categories the list stays empty, and Tab then follows the layout of the
    // view shown.
    if (c == Category::Diodes || c == Category::Transistors) v.tabOrder = creationOrder();
    v.markingDashBox = markingDashBox + QStringLiteral(" с маркировкой \"-\" ???\r\nТогда считайте,что у Вас его "
                                                       "нет-\r\nиздержки бесплатной программы. ");
    v.valueBoxRules = valueBoxRules;
    return v;
}

// Adds the nominal and rating lines, which make leaves unset, so they mean something only for
// resistors and capacitors. The nominal's limit counts tens of ohms or picofarads: 100000000 tens
// of ohms are the 1 ГОм its box names, and 1000000000 tens of picofarads are 10 000 мкФ. A new
// limit therefore has to be written in both the number and the text.
SearchFormValues valueVariant(SearchFormValues v, SearchFormValues::FixedLines fixed) {
    v.fixed = std::move(fixed);
    return v;
}

// Left, top, width and height, shared by the four named categories; resistors and capacitors pass
// wider labels of their own.
const QRect kNamedGroupLabel(85, 10, 99, 17);

// How the value boxes of a form take keys: a refused key goes back to the
// last number typed, or to the last beginning of one ("-", "1e") too; a value
// a search rounds keeps the caret at its place, or puts it at the end.
constexpr NumberBox::Rules kBackToBeginnings{NumberBox::Undo::ToNumberOrBeginning, NumberBox::WrittenCaret::ToEnd};
// With "1e" typed after "1", a refused key brings back "1" here, while the rules that accept
// beginnings bring back "1e".
constexpr NumberBox::Rules kBackToNumbers{NumberBox::Undo::ToNumber, NumberBox::WrittenCaret::ToEnd};
constexpr NumberBox::Rules kBackToBeginningsCaretKept{NumberBox::Undo::ToNumberOrBeginning,
                                                      NumberBox::WrittenCaret::Kept};

}  // namespace

const SearchFormValues& searchFormValues(Category category) {
    // Built once and kept until the program ends, so a form may hold a reference to its row. The
    // rows must stand in the order of the Category values, because the lookup below goes by
    // position and does not compare the category stored in the row.
    static const std::array<SearchFormValues, 6> table = {
        valueVariant(make(Category::Resistors, "Поиск резистора", 1, "Найти резистор в БД по выбранному критерию",
                          "Найти резистор в БД по выбранному критерию", {}, "Тип резистора (группа)",
                          {70, 10, 164, 17}, 95, "резисторы", "резисторы найдены", "резисторы не найдены",
                          "резисторов", "резистора", "резисторов", {}, kBackToBeginnings),
                     {"R", "Сопротивление", 100000000.0,
                      "           Недопустимые данные!\r\nВведите значение от 0.01 Ом до 1 ГОм ", "P",
                      "Мощность рассеивания", "Вт",
                      "        Недопустимые данные!\r\nВведите значение от 0.001 до 1000 Вт"}),
        valueVariant(make(Category::Capacitors, "Поиск конденсатора", 8,
                          "Найти конденсатор в БД по выбранному критерию",
                          "Найти конденсатор в БД по выбранному критерию", {}, "Тип конденсатора (группа)",
                          {65, 10, 154, 17}, 100, "конденсаторы", "конденсаторы найдены", "конденсаторы не найдены",
                          "конденсаторов", "конденсатора", "конденсаторов", {}, kBackToBeginnings),
                     {"С", "Ёмкость", 1000000000.0,
                      "         Недопустимые данные!\r\nВведите значение от 0.01 пФ до 10 000 мкФ\r\n", "U",
                      "Рабочее напряжение", "В",
                      "         Недопустимые данные!\r\nВведите значение от 0.001 до 100 000 В\r\n"}),
        make(Category::Diodes, "Поиск диода", 20, "Найти диод в БД по выбранному критерию",
             "Найти диод в БД по выбранному критерию", "1N4007,КД921 и т.п", "Тип диода (группа)", kNamedGroupLabel,
             95, "диоды", "Диоды найдены", "Диоды не найдены", "Диодов", "диода", "диодов", "У Вас есть диод",
             kBackToNumbers),
        make(Category::Transistors, "Поиск транзистора", 27, "Найти транзистор в БД по выбранному критерию",
             "Найти транзистор в БД по выбранному критерию", "КТ3102,BC547,МП42 и т.д", "Тип транзистора (группа)",
             kNamedGroupLabel, 95, "транзисторы", "транзисторы найдены", "транзисторы не найдены", "транзисторов",
             "транзистора", "транзисторов", "У Вас есть транзистор", kBackToNumbers),
        make(Category::Chips, "Поиск микросхемы", 34, "Найти микросхемы в БД по выбранному критерию",
             "Найти микросхему в БД по выбранному критерию", "PIC16F84,КР1533ЛА3,К115ТМ2 и т.д",
             "Тип микросхемы (группа)", kNamedGroupLabel, 95, "микросхемы", "микросхемы найдены",
             "микросхемы не найдены", "микросхем", "микросхемы", "микросхем", "У Вас есть микросхемы",
             kBackToBeginningsCaretKept),
        make(Category::Others, "Поиск элемента", 36, "Найти элемент в БД по выбранному критерию",
             "Найти элемент в БД по выбранному критерию", "Кварц 32768,ТМ-2,М1-М и пр.", "Тип элемента (группа)",
             kNamedGroupLabel, 95, "элементы", "элементы найдены", "элементы не найдены", "элементов", "элемента",
             "элементов", "У Вас есть элемент", kBackToBeginningsCaretKept),
    };
    return table[static_cast<std::size_t>(category)];
}

}  // namespace velmora
