#pragma once

#include "database/Database.h"

namespace velmora::test {

// The statements of every database component that waited for another
// program's lock since this was made. Counts, not timings: under a lock held
// throughout, a user action that waits once adds one, however long the wait
// took on a busy machine, and every step that waits again adds one more.
class LockWaitsSince {
public:
    LockWaitsSince() : from_(Database::lockWaitCount()) {}
    long long count() const { return Database::lockWaitCount() - from_; }

private:
    long long from_;
};

}  // namespace velmora::test
