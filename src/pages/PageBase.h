#pragma once

#include "model/MenuCommand.h"

#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

namespace velmora {

// What every page of the page container is: a tab page with three numbered
// entries, the page events 0..13 as its exit, and the container's value input 0.
class PageBase : public QWidget {
    Q_OBJECT
public:
    PageBase(const QString& registeredName, const QString& tabCaption, QWidget* parent = nullptr);

    const QString& registeredName() const { return registeredName_; }
    const QString& tabCaption() const { return tabCaption_; }

    // Entry 0: the page index at selection, the registered name at creation. No page acts on it.
    virtual void entry0(const QVariant&) {}
    // Entry 1: PageCommand, the index of the chosen popup-menu item.
    virtual void pageCommand(int) {}
    // Entry 1 as a menu choice reaches it: the item together with the row its
    // menu was opened for. A page without rows of its own takes the index alone.
    virtual void menuChoice(const MenuChoice& choice) { pageCommand(choice.index); }
    // Entry 2: StartupResult, 0 database present, 1 missing.
    virtual void startupResult(int) {}

    // Value input 0: DatabaseFolder, read from the owner at the moment of reading.
    QString databaseFolder() const { return databaseFolderSource_ ? databaseFolderSource_() : QString(); }
    void setDatabaseFolderSource(std::function<QString()> source) { databaseFolderSource_ = std::move(source); }

signals:
    // Exit n (0..13) becomes the container's page event n. A menu request's
    // value is a RowMenuRequest.
    void pageEvent(int number, const QVariant& value);

protected:
    void raisePageEvent(int number, const QVariant& value = {}) { emit pageEvent(number, value); }

private:
    QString registeredName_;
    QString tabCaption_;
    std::function<QString()> databaseFolderSource_;
};

}  // namespace velmora
