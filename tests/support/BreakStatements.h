#pragma once

#include "database/Database.h"

#include <QStringList>

#include <stdexcept>

namespace velmora::test {

// What a broken statement reports, as a driver that lost its disk would.
inline const char* const kBrokenStatement = "диск «Склад» недоступен 😀";

// The statement hook breaks the statements named, each once, as a driver
// refusing them would: they are not run and fail. Every other statement
// runs. The hook is gone with the object.
class BreakStatements {
public:
    explicit BreakStatements(QStringList statements) : left_(std::move(statements)) {
        Database::setStatementHook([this](const QString& sql) {
            if (!left_.removeOne(sql)) return;
            broken_ << sql;
            throw std::runtime_error(kBrokenStatement);
        });
    }
    ~BreakStatements() { Database::setStatementHook(nullptr); }
    BreakStatements(const BreakStatements&) = delete;
    BreakStatements& operator=(const BreakStatements&) = delete;

    // The statements broken so far, in order.
    const QStringList& broken() const { return broken_; }

private:
    QStringList left_;
    QStringList broken_;
};

}  // namespace velmora::test
