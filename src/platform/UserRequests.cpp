#include "platform/UserRequests.h"

#include <utility>

namespace velmora {

std::uint64_t UserRequests::ask() {
    open_.insert(++asked_);
    return asked_;
}

void UserRequests::end(std::uint64_t id, bool failed) {
    if (open_.erase(id) == 0) return;
    emit ended(failed);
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
    const std::uint64_t id = std::exchange(id_, 0);
    if (id != 0 && all_) all_->end(id, failed);
}

}  // namespace velmora
