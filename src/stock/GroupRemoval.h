#pragma once

#include "database/Database.h"
#include "model/ShownGroup.h"
#include "platform/RequestLine.h"

#include <QObject>
#include <QString>

namespace velmora {

struct AppContext;
struct CategoryDescriptor;

// Deletes one group of the category from GS and moves its parts to
// "Архивные" (asking first when it has parts), both in one write
// transaction that first checks that the row at the listed ID still holds
// the listed group. Progress and failures go to Mes_O; the success text only
// after the commit. One removal runs at a time: a request while one runs is
// carried out after it, in its turn, one for the group it removes or will
// remove joins that one; each ends (carried out, refused, cancelled, failed)
// before the next starts.
class GroupRemoval : public QObject {
    Q_OBJECT
public:
    GroupRemoval(AppContext& ctx, const CategoryDescriptor& category, QObject* parent = nullptr);

    // Starts removing the group listed at `id` as `groupName`; every step of
    // this removal uses these two, whatever the list shows later.
    void remove(const QString& id, const QString& groupName);
    bool isRunning() const { return requests_.isRunning(); }
    // What the last removal wrote when it failed or found no group; empty
    // after a success. The refresh that follows must not hide it.
    const QString& failureText() const { return failureText_; }
    // The last removal failed on another program's lock, after waiting it out
    // once: the refresh that follows is part of the same action and should
    // not wait for the lock again (Database::setLockWaits).
    bool lockedOut() const { return lockedOut_; }

    static constexpr int kQueryDelayMs = 150;
    static constexpr int kMoveDelayMs = 150;
    static constexpr int kDeleteDelayMs = 100;

signals:
    // The removal's write transaction has run (whether or not it succeeded).
    void groupRemoved();

private:
    enum Refusal { GroupGone = 1, IdNotUnique };

    // The steps of one removal, each a step of its request.
    void start(const ShownGroup& group);
    void queryMembers();
    void removeGroup();
    void reportError(int code);
    QString text(const char* mask) const;

    AppContext& ctx_;
    const CategoryDescriptor& category_;
    Database db_;
    RequestLine requests_;
    // The group of the running removal.
    ShownGroup group_;
    QString failureText_;
    bool lockedOut_ = false;
};

}  // namespace velmora
