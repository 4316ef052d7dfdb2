#pragma once

#include <QString>

namespace velmora {

// The statement that reads a group's ten definitions from GS, Par1 to Par10
// in this order, one row per matching group.
class GroupDefinitionsQuery {
public:
    // The group named `name` in `category`.
    static QString byName(const QString& name, const QString& category);
    // The same with the name left to bind ("Nam=?"): one statement prepared
    // for the groups of a whole list.
    static QString byBoundName(const QString& category);
    // The group found by `condition` on its GS row (by the ID it was listed
    // with, say), with its stored name after the definitions, so that it can
    // be compared with the name it was listed under.
    static QString withStoredName(const QString& condition);

private:
    static QString select(const QString& columns, const QString& condition);
};

}  // namespace velmora
