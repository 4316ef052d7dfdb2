/*
 * Stores a page's two names and makes the registered one its Qt object name.
 */
#include "pages/PageBase.h"

namespace velmora {

PageBase::PageBase(const QString& registeredName, const QString& tabCaption, QWidget* parent)
    : QWidget(parent), registeredName_(registeredName), tabCaption_(tabCaption) {
    setObjectName(registeredName);
}

}  // namespace velmora
