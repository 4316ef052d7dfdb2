#pragma once

#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace velmora::test {

// The control of `root` named `name`, of type T; a missing one fails the test.
template <class T>
T* namedChild(const QWidget* root, const QString& name) {
    auto* w = root->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
}

// A harness of one form, whose controls it finds by name.
class NamedChildren {
public:
    virtual ~NamedChildren() = default;
    virtual QWidget* formWidget() const = 0;

    template <class T>
    T* child(const QString& name) const {
        return namedChild<T>(formWidget(), name);
    }
};

}  // namespace velmora::test
