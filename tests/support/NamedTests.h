#pragma once

// On-screen tests are named on the command line for the desktop their entry starts; a named one that
// finds another desktop fails, so a desktop started wrongly cannot pass by skipping everything.

#include <QMetaMethod>
#include <QMetaObject>
#include <QStringList>
#include <QtTest>

// In a test object with a `named` member: fail when named, skip otherwise.
#define NOT_ON_THIS_DESKTOP(why)                                                                             \
    do {                                                                                                     \
        if (named.contains(QString::fromLatin1(QTest::currentTestFunction())))                               \
            QFAIL("named, but not on its desktop: " why);                                                    \
        QSKIP(why);                                                                                          \
    } while (false)

namespace vantrel::test {

// The test functions of `meta` that the command line names (a name may carry ":row").
inline QStringList namedFunctions(const QMetaObject *meta, int argc, char **argv)
{
    QStringList named;
    for (int i = 1; i < argc; ++i) {
        const QByteArray name = QByteArray(argv[i]).split(':').first();
        for (int m = meta->methodOffset(); m < meta->methodCount(); ++m)
            if (meta->method(m).name() == name)
                named << QString::fromLatin1(name);
    }
    return named;
}

} // namespace vantrel::test
