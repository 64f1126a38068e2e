#include "browse/natural_order.h"

#include <QChar>

#include <algorithm>

namespace zendrix {

namespace {

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

char16_t folded(char16_t c)
{
    // Most names are plain ASCII; the Unicode table is only needed beyond it.
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
    return QChar::toCaseFolded(c);
}

} // namespace

int naturalCompare(QStringView left, QStringView right)
{
    const char16_t* a = left.utf16();
    const char16_t* b = right.utf16();
    const qsizetype aSize = left.size();
    const qsizetype bSize = right.size();
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < aSize && j < bSize) {
        const char16_t ca = a[i];
        const char16_t cb = b[j];
        if (isDigit(ca) && isDigit(cb)) {
            // Compare the two digit runs as numbers of any length: without their leading zeros
            // the shorter run is the smaller number, and runs of one length compare digit by
            // digit.
            while (i < aSize && a[i] == u'0')
                ++i;
            while (j < bSize && b[j] == u'0')
                ++j;
            qsizetype aEnd = i;
            qsizetype bEnd = j;
            while (aEnd < aSize && isDigit(a[aEnd]))
                ++aEnd;
            while (bEnd < bSize && isDigit(b[bEnd]))
                ++bEnd;
            if (aEnd - i != bEnd - j)
                return aEnd - i < bEnd - j ? -1 : 1;
            for (; i < aEnd; ++i, ++j) {
                if (a[i] != b[j])
                    return a[i] < b[j] ? -1 : 1;
            }
            continue;
        }
        if (ca != cb) {
            const char16_t fa = folded(ca);
            const char16_t fb = folded(cb);
            if (fa != fb)
                return fa < fb ? -1 : 1;
        }
        ++i;
        ++j;
    }
    if (i < aSize)
        return 1;
    if (j < bSize)
        return -1;
    return 0;
}

bool naturallyBefore(QStringView left, QStringView right)
{
    const int order = naturalCompare(left, right);
    return order != 0 ? order < 0 : left < right;
}

void sortNaturally(QStringList& names)
{
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return naturallyBefore(a, b); });
}

} // namespace zendrix
