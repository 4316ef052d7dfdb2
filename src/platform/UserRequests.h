#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <map>

namespace velmora {

// The user's requests of one program instance that are not carried out yet,
// whatever holds them: the request lines of the forms and of the group
// removal, a page's change waiting for its statement, a quantity dialog's
// press, the settings save with its delayed steps, the import. The main
// window's close waits until none is left; one that fails meanwhile stops it.
class UserRequests : public QObject {
    Q_OBJECT
public:
    bool anyUnfinished() const { return !open_.empty(); }
    std::size_t unfinished() const { return open_.size(); }

signals:
    // A request has ended: carried out, or answered by the user another way
    // (a Cancel), or, `failed`, refused or failed, and the user told so.
    // `askedTurn`: FailureShown::turnNow() when it was asked, so what was
    // put before the user after it (its boxes) can be told from what came
    // before.
    void ended(bool failed, std::uint64_t askedTurn);

private:
    friend class UserRequest;
    std::uint64_t ask();
    void end(std::uint64_t id, bool failed);

    // Each open request with the turn it was asked at.
    std::map<std::uint64_t, std::uint64_t> open_;
    std::uint64_t asked_ = 0;
};

// One request of the user's, from the moment it is asked until it ends,
// exactly once: done or failed. One let go without either is done.
class UserRequest {
public:
    UserRequest() = default;
    explicit UserRequest(UserRequests& all);
    UserRequest(UserRequest&& other) noexcept;
    UserRequest& operator=(UserRequest&& other) noexcept;
    ~UserRequest();

    bool isOpen() const { return id_ != 0; }
    // Carried out, answered otherwise by the user, or nothing to do.
    void done() { end(false); }
    // Refused or failed; its owner has told the user.
    void failed() { end(true); }

private:
    void end(bool failed);

    // Every request ends before the program's shared values go; a form a
    // test keeps past them must not reach them.
    QPointer<UserRequests> all_;
    std::uint64_t id_ = 0;
};

}  // namespace velmora
