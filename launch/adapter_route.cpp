// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/adapter_route.h"

#include "names/name_codec.h"

#include <QCoreApplication>
#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace zendrix {

namespace {

const QString adapterName = u"zendrix-mame"_s;

// Whether two paths lead to one file, by the names' own bytes (names/name_codec.h).
bool sameFile(const QString& left, const QString& right)
{
    struct stat leftStatus = {};
    struct stat rightStatus = {};
    return ::stat(encodeName(left).constData(), &leftStatus) == 0 &&
           ::stat(encodeName(right).constData(), &rightStatus) == 0 &&
           leftStatus.st_dev == rightStatus.st_dev && leftStatus.st_ino == rightStatus.st_ino;
}

} // namespace

std::optional<AdapterRoute> adapterRoute(const QString& pickedProgram,
                                         const QString& installedAdapter)
{
    const QString name = pickedProgram.section(u'/', -1);
    if (name == adapterName)
        return AdapterRoute{pickedProgram, {}};
    if ((name != u"mame"_s && name != u"mame64"_s) || installedAdapter.isEmpty())
        return std::nullopt;
    if (sameFile(pickedProgram, installedAdapter))
        return AdapterRoute{pickedProgram, {}};
    return AdapterRoute{installedAdapter, pickedProgram};
}

QString adapterBesideFrontEnd()
{
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(adapterName);
    const QByteArray bytes = encodeName(path);
    struct stat status = {};
    const bool executable = ::stat(bytes.constData(), &status) == 0 && S_ISREG(status.st_mode) &&
                            ::access(bytes.constData(), X_OK) == 0;
    return executable ? path : QString();
}

} // namespace zendrix
