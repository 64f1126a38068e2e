// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLatin1StringView>
#include <QObject>
#include <QString>
#include <QTest>
#include <QWidget>

namespace zendrix::testing {

// The child of `parent` with that object name and kind. When there is none, the test fails with
// the kind and the name, and gets a stand-in of that kind owned by `standIns`, so that the rest
// of the test function runs on to its next check instead of crashing on a null pointer.
template <typename T> T* namedChild(const QObject* parent, const QString& name, QWidget& standIns)
{
    if (T* child = parent->findChild<T*>(name))
        return child;
    const QString problem = QStringLiteral("no %1 named %2")
                                .arg(QLatin1StringView(T::staticMetaObject.className()), name);
    QTest::qFail(qPrintable(problem), __FILE__, __LINE__);
    return new T(&standIns);
}

} // namespace zendrix::testing
