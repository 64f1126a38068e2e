// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a user does in the browser lists, for the tests that drive the window.

#include "browse/directory_list.h"
#include "browse/file_list.h"
#include "tests/support/deadline.h"
#include "tests/support/settling.h"

#include <QTest>

namespace zendrix::testing {

// Selects the file `name` in `files` as a click on its row does.
inline void clickFile(FileList* files, const QString& name)
{
    const QModelIndexList found = files->model()->match(files->model()->index(0, 0),
                                                        Qt::DisplayRole, name, 1, Qt::MatchExactly);
    QVERIFY2(found.size() == 1, qPrintable(name));
    files->scrollTo(found.front());
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {},
                      files->visualRect(found.front()).center());
    QCOMPARE(files->selectedFileName(), name);
}

// Opens `folder` in `folders` as a double-click on its row would, and waits until it is read and
// shown.
inline void openFolder(DirectoryList* folders, const QString& folder)
{
    folders->setPath(folder);
    QVERIFY(waitUntilSettled(*folders->reader()));
    QCOMPARE(folders->path(), folder);
}

} // namespace zendrix::testing
