/*
 * Gives each request a number, keeps it in a map until it ends and signals that end once, while a
 * movable handle carries the number.
 */
#include "platform/UserRequests.h"

#include "platform/FailureShown.h"

#include <utility>

namespace velmora {

std::uint64_t UserRequests::ask() {
    // Counts from 1, so 0 can mean a handle without a request.
    open_.emplace(++asked_, FailureShown::turnNow());
    return asked_;
}

void UserRequests::end(std::uint64_t id, bool failed) {
    const auto request = open_.find(id);
    if (request == open_.end()) return;
    const std::uint64_t askedTurn = request->second;
    // Erased before the signal, so slots asking what is unfinished no longer count it.
    open_.erase(request);
    emit ended(failed, askedTurn);
    // What runs next is another request's.
    FailureShown::runEnded();
}

UserRequest::UserRequest(UserRequests& all) : all_(&all), id_(all.ask()) {}

UserRequest::UserRequest(UserRequest&& other) noexcept
    : all_(std::move(other.all_)), id_(std::exchange(other.id_, 0)) {}

UserRequest& UserRequest::operator=(UserRequest&& other) noexcept {
    if (this != &other) {
        done();
        all_ = std::move(other.all_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

UserRequest::~UserRequest() { done(); }

void UserRequest::end(bool failed) {
    // Cleared first, so a later or nested end does nothing.
    const std::uint64_t id = std::exchange(id_, 0);
    if (id != 0 && all_) all_->end(id, failed);
}

}  // namespace velmora
