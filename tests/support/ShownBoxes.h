#pragma once

#include "support/ScriptedMessageBoxes.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace velmora::test {

// Whether the boxes shown were as many as `parts`, each holding its part of
// the text, in order; else the texts that were shown.
inline ::testing::AssertionResult boxesShown(const ScriptedMessageBoxes& boxes, const QStringList& parts) {
    const auto& shown = boxes.shown();
    bool same = shown.size() == std::size_t(parts.size());
    for (qsizetype i = 0; same && i < parts.size(); ++i) same = shown[std::size_t(i)].text.contains(parts[i]);
    if (same) return ::testing::AssertionSuccess();
    QStringList texts;
    for (const BoxRequest& b : shown) texts << b.text;
    return ::testing::AssertionFailure() << "boxes shown: " << texts.join(QStringLiteral(" | ")).toStdString();
}

}  // namespace velmora::test
