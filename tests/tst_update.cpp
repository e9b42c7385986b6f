#include "core/BuildInfo.h"
#include "support/RecordingPrompter.h"
#include "support/TestFiles.h"
#include "support/TinyHttpServer.h"
#include "ui/MessageBoxPrompter.h"
#include "update/SelfTest.h"
#include "update/UpdateDocument.h"
#include "update/UpdateWindow.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vantrel;

namespace {

// The version of this build in three fields, taken from BuildInfo so that a reply holding it reads
// as current in every build. The tests that want an offer use 99.0 or 0.1.0 instead, which works
// as long as the build has neither version.
const QString kRunning = QStringLiteral("%1.%2.%3")
                             .arg(BuildInfo::MajorVersion)
                             .arg(BuildInfo::MinorVersion)
                             .arg(BuildInfo::BugVersion);

// Shows the window and waits until it has closed, or `waitMs` has passed.
bool runUntilClosed(UpdateWindow &w, int waitMs = 5000)
{
    // Showing the window is all it takes to start the check. Nothing here calls a start method, so
    // settings such as setDeadline() have to come before this call.
    w.show();
    QElapsedTimer t;
    t.start();
    // qWait() runs the event loop, without which neither the network nor the timers would move on.
    // The loop ends on whichever comes first, and the result tells which: false means the window
    // was still open when the time ran out.
    while (w.isVisible() && t.elapsed() < waitMs)
        QTest::qWait(10);
    return !w.isVisible();
}

// A check begun now, against a server that answers it after `delayMs`, has asked its question: what
// was answered before that has been heard.
bool laterCheckAnswered(int delayMs)
{
    test::TinyHttpServer later;
    later.body = "<CurrentVersion>99.0</CurrentVersion>";
    later.delayMs = delayMs;
    test::RecordingPrompter prompter;
    UpdateWindow w(QUrl(later.url()), prompter);
    return runUntilClosed(w, 20000) && prompter.asked.size() == 1;
}

// Hands addresses to the desktop's real opener, as the program does, and keeps what it answered.
struct RealOpenerPrompter : test::RecordingPrompter
{
    void openUrl(const QUrl &url, std::function<void(bool)> done) override
    {
        opened.append(url);
        Prompter::openUrl(url, [this, done](bool ok) {
            results.append(ok);
            done(ok);
        });
    }
    QList<bool> results;
};

} // namespace

class UpdateTest : public QObject
{
    Q_OBJECT
private slots:
    void returnValue_data();
    void returnValue();
    void versions_data();
    void versions();
    void texts();
    void currentVersion();
    void newVersionOffered();
    void goToWebsiteEndsTheCheck();
    void noBrowserGivesTheAddress();
    void openerThatFindsNothingGivesTheAddress_data();
    void openerThatFindsNothingGivesTheAddress();
    void emptyBodyClosesSilently();
    void anyStatusIsReadAsTheDocument();
    void oversizedReplyIsAnError();
    void refusedConnection();
    void brokenExchangesAreCommunicationErrors_data();
    void brokenExchangesAreCommunicationErrors();
    void endlessReplyIsCutAtTheCap();
    void longDescriptionIsCut();
    void cancelAbandonsALateReply();
    void markupStaysPlainText();
    void selfTestStartsTheCheck();
};

void UpdateTest::returnValue_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << "<CurrentVersion>1.5.0</CurrentVersion>"
                           << "CurrentVersion"
                           << "1.5.0";
    // Tag names match whatever their case. newVersionOffered() relies on this too, with a reply
    // that mixes both.
    QTest::newRow("lower-case tags") << "<currentversion>2.0</currentversion>"
                                     << "CurrentVersion"
                                     << "2.0";
    QTest::newRow("first of two") << "<Free>Yes</Free><Free>No</Free>"
                                  << "Free"
                                  << "Yes";
    // The value comes back raw: the entity is not decoded and the line break is not folded, so a
    // description reaches the user as it was sent.
    QTest::newRow("line breaks and entities kept") << "<Description>a &amp;\nb</Description>"
                                                   << "Description"
                                                   << "a &amp;\nb";
    // Without a closing tag the value is empty rather than the rest of the document.
    QTest::newRow("no closing tag") << "<Free>Yes"
                                    << "Free"
                                    << "";
    // The value starts at index 5, one less than the 6 characters of the opening tag, as when a
    // search result of -1 has the tag's length added. It ends at the closing tag at 16, which
    // leaves 16 - 5 = 11 characters. The row pins this down, so a rewrite that returns an empty
    // string here changes behaviour.
    QTest::newRow("missing opening tag counts its length from 0") << "0123456789abcdef</Free>"
                                                                  << "Free"
                                                                  << "56789abcdef";
    QTest::newRow("closing tag before the value") << "</Free>xx<Free>Yes"
                                                  << "Free"
                                                  << "";
    // The opening tag is at 7, so the value starts at 13 and the search finds the closing tag at
    // 16, giving 3 characters. Taking the first closing tag, at 0, would put the end before the
    // start.
    QTest::newRow("closing tag searched from the opening tag on") << "</Free><Free>Yes</Free>"
                                                                  << "Free"
                                                                  << "Yes";
    // The opening tag with a blank is not found, so the same sum as in the row with the missing
    // opening tag applies: from 5 up to the closing tag at 10, the blank and the bracket included.
    QTest::newRow("tag with a blank is not the tag") << "<Free >Yes</Free>"
                                                     << "Free"
                                                     << " >Yes";
}

void UpdateTest::returnValue()
{
    QFETCH(QString, source);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QCOMPARE(UpdateDocument::returnValue(source, name), value);
}

void UpdateTest::versions_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<bool>("current");
    QTest::newRow("equal") << "1.4.0" << true;
    // A missing field counts as 0, so 1.4 equals the 1.4.0 that versions() compares with.
    QTest::newRow("two fields") << "1.4" << true;
    QTest::newRow("leading zero") << "1.04.0" << true;
    QTest::newRow("later fields ignored") << "1.4.0.9" << true;
    // The test is for equality, not order: a version below the running one is offered just like
    // one above it.
    QTest::newRow("older is new too") << "1.3.9" << false;
    QTest::newRow("newer") << "1.5.0" << false;
    // Digits are read up to the first other character, so the third field is 0 here.
    QTest::newRow("text after numbers") << "1.4.0beta" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("garbage") << "<html>" << false;
    // Ten or more digits never wrap around onto the running version.
    QTest::newRow("major of 2^32 + 1") << "4294967297.4.0" << false;
    // Cut to 32 bits this number would be 4, the running minor version, and the row would pass for
    // current. The next row does the same for 64 bits, where 2^64 would become 0.
    QTest::newRow("minor of 2^32 + 4") << "1.4294967300.0" << false;
    QTest::newRow("bug of 2^64") << "1.4.18446744073709551616" << false;
    // The first field has twelve digits and is still 1. A guard against overflow must therefore
    // not go by the number of digits alone.
    QTest::newRow("many leading zeros") << "000000000001.0000000004.0" << true;
}

void UpdateTest::versions()
{
    QFETCH(QString, document);
    QFETCH(bool, current);
    QCOMPARE(UpdateDocument::isCurrent(document, 1, 4, 0), current);
}

void UpdateTest::texts()
{
    // The last argument changes two places in the sentence: free or paid, and whether the download
    // offered is the update or the trial version.
    QCOMPARE(
        UpdateDocument::offerText("1.5.0", "1.4", true),
        QString(
            "Version 1.5.0 is now available. (You are using version 1.4.) This is a free upgrade. Would you "
            "like to automatically download this update (using your web browser)?"));
    QCOMPARE(
        UpdateDocument::offerText("2.0", "1.4", false),
        QString(
            "Version 2.0 is now available. (You are using version 1.4.) This is a paid upgrade. Would you "
            "like to automatically download the trial version (using your web browser)?"));
    // In words where the code has some, and the code after them.
    QCOMPARE(UpdateDocument::communicationError(-3),
             QString("There was a communication error with the website. Please try again later. (Code: -3)"));
    QCOMPARE(UpdateDocument::communicationError(3),
             QString("There was a communication error with the website: the server's name was not found (is "
                     "the computer online?). Please try again later. (Code: 3)"));
    QVERIFY(UpdateDocument::isFree("YES") && UpdateDocument::isFree("yes") && !UpdateDocument::isFree("No") &&
            !UpdateDocument::isFree(""));
}

void UpdateTest::currentVersion()
{
    test::TinyHttpServer server;
    server.body = ("<CurrentVersion>" + kRunning + "</CurrentVersion>").toUtf8();
    test::RecordingPrompter prompter;
    UpdateWindow w(QUrl(server.url()), prompter);
    QCOMPARE(w.windowTitle(), QString("Update"));
    QVERIFY(w.PushButton1()->isDefault());
    QVERIFY(runUntilClosed(w));
    // The window is given only the server's address and adds the path of the document itself.
    // Comparing the whole list also proves that the check asks just once.
    QCOMPARE(server.requests, QStringList{"GET /Updates/vantrel.xml HTTP/1.1"});
    QCOMPARE(w.StaticText1()->text(), QString("This version is current."));
    QCOMPARE(prompter.texts(), QStringList{"You are using the current version. No update is available."});
    QVERIFY(prompter.asked.isEmpty());
}

void UpdateTest::newVersionOffered()
{
    test::TinyHttpServer server;
    server.body = "<Free>yes</Free><description>Faster flashes.\nFewer bugs.</description>"
                  "<currentversion>99.0</currentversion>";
    test::RecordingPrompter prompter;
    // Choices are indexes into the question's buttons: 0 is OK, 1 Cancel and 2 Go to Website.
    prompter.choices = {0};
    UpdateWindow w(QUrl(server.url()), prompter);
    QVERIFY(runUntilClosed(w));
    QCOMPARE(prompter.asked.size(), 1);
    const Prompter::Question q = prompter.asked.first();
    QCOMPARE(q.title, QString("New version available!"));
    QCOMPARE(q.icon, Prompter::Icon::Question);
    QCOMPARE(q.text, UpdateDocument::offerText("99.0", BuildInfo::LongVersion(), true));
    QVERIFY2(q.text.contains("(You are using version " + BuildInfo::LongVersion() + ".)"),
             qPrintable(q.text));
    QCOMPARE(q.explanation, QString("Faster flashes.\nFewer bugs."));
    QCOMPARE(q.buttons, QStringList({"OK", "Cancel", "Go to Website"}));
    QCOMPARE(q.defaultButton, 0);
    QCOMPARE(q.cancelButton, 1);
    // isHidden() tells whether the bar itself was hidden. isVisible() would be false anyway, since
    // the window around it has closed.
    QVERIFY(w.ProgressBar1()->isHidden());
    // OK, the default, opens the maker's download page in the browser.
    QCOMPARE(prompter.opened, QList<QUrl>{QUrl(BuildInfo::DownloadPage())});
    QVERIFY(prompter.shown.isEmpty());
}

// Where no browser can be started, the user is given the address to copy.
void UpdateTest::noBrowserGivesTheAddress()
{
    test::TinyHttpServer server;
    server.body = "<CurrentVersion>99.0</CurrentVersion><Free>yes</Free>";
    test::RecordingPrompter prompter;
    prompter.browser = false;
    prompter.choices = {0};
    UpdateWindow w(QUrl(server.url()), prompter);
    QVERIFY(runUntilClosed(w));
    QCOMPARE(prompter.texts().size(), 1);
    QVERIFY2(prompter.texts().first().contains(BuildInfo::DownloadPage()),
             qPrintable(prompter.texts().first()));
    QVERIFY2(prompter.texts().first().contains("web browser"), qPrintable(prompter.texts().first()));
}

// xdg-open is there but finds no program for the address (or cannot start): its exit status says so,
// and the user is given the address to copy, from OK and from Go to Website alike.
constexpr int kStaysThenFails = 100;

void UpdateTest::openerThatFindsNothingGivesTheAddress_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<int>("exitStatus");
    QTest::addColumn<QString>("address");
    QTest::newRow("OK, no method available") << 0 << 3 << BuildInfo::DownloadPage();
    QTest::newRow("Go to Website, no method available") << 2 << 3 << BuildInfo::WebSite();
    QTest::newRow("OK, opened") << 0 << 0 << BuildInfo::DownloadPage();
    QTest::newRow("OK, an opener that cannot start") << 0 << -1 << BuildInfo::DownloadPage();
    // Where xdg-open knows no desktop it runs the browser itself and ends with it, maybe hours later
    // and not with 0: still running after a moment, it has opened the address.
    QTest::newRow("OK, a browser that runs and then fails")
        << 0 << kStaysThenFails << BuildInfo::DownloadPage();
}

void UpdateTest::openerThatFindsNothingGivesTheAddress()
{
    QFETCH(int, choice);
    QFETCH(int, exitStatus);
    QFETCH(QString, address);
    QTemporaryDir bin;
    const QString called = bin.filePath("called");
    QFile opener(bin.filePath("xdg-open"));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    // -1: an interpreter that is not there, so the opener fails to start at all.
    const QString release = bin.filePath("release");
    opener.write(
        QStringLiteral(
            "#!%3\nprintf '%s' \"$1\" > '%1.tmp' && mv '%1.tmp' '%1'\n"
            "if [ %2 -eq %5 ]; then while [ ! -e '%4' ]; do sleep 0.05; done; : > '%4.ended'; exit 1; fi\n"
            "[ %2 -eq 0 ] || echo 'xdg-open: no method available for opening '\"$1\" >&2\nexit %2\n")
            .arg(called)
            .arg(exitStatus)
            .arg(exitStatus < 0 ? bin.filePath("no-such-shell") : QString("/bin/sh"), release)
            .arg(kStaysThenFails)
            .toUtf8());
    // Its folder goes at the end: the opener that stays must have ended by then.
    const auto released = qScopeGuard([&] {
        if (exitStatus != kStaysThenFails)
            return;
        test::writeFile(release, "");
        // Waited for also when the test has failed, where QTRY_* waits no more.
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(release + ".ended"); }, 10000));
    });
    opener.close();
    QVERIFY(opener.setPermissions(opener.permissions() | QFile::ExeOwner));
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ":" + oldPath);
    const auto restore = qScopeGuard([&] { qputenv("PATH", oldPath); });

    test::TinyHttpServer server;
    server.body = "<CurrentVersion>99.0</CurrentVersion><Free>yes</Free>";
    RealOpenerPrompter prompter;
    prompter.choices = {choice};
    // An opener that ends at once is heard however busy the machine.
    prompter.openerVerdictMs = exitStatus == kStaysThenFails ? 200 : 600000;
    UpdateWindow w(QUrl(server.url()), prompter);
    QVERIFY(runUntilClosed(w));
    if (exitStatus >= 0) {
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(called), 10000);
        QFile argument(called);
        QVERIFY(argument.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(argument.readAll()), address);
    }
    // Told once the opener has ended, by what it said, or once it is still running after a moment.
    QTRY_COMPARE_WITH_TIMEOUT(prompter.results.size(), 1, 10000);
    QCOMPARE(prompter.results.first(), exitStatus == 0 || exitStatus == kStaysThenFails);
    if (exitStatus == kStaysThenFails)
        QVERIFY(!QFile::exists(release));
    if (exitStatus == 0 || exitStatus == kStaysThenFails) {
        QVERIFY(prompter.shown.isEmpty());
        return;
    }
    QCOMPARE(prompter.texts().size(), 1);
    QVERIFY2(prompter.texts().first().contains(address), qPrintable(prompter.texts().first()));
    QVERIFY2(prompter.texts().first().contains("web browser"), qPrintable(prompter.texts().first()));
}

// Go to Website opens the maker's site, and the check, over, closes its window rather than go on
// saying it is checking.
void UpdateTest::goToWebsiteEndsTheCheck()
{
    test::TinyHttpServer server;
    server.body = "<CurrentVersion>0.1.0</CurrentVersion><Free>No</Free>";
    test::RecordingPrompter prompter;
    prompter.choices = {2};
    UpdateWindow w(QUrl(server.url()), prompter);
    QVERIFY(runUntilClosed(w, 5000));
    QCOMPARE(prompter.opened, QList<QUrl>{QUrl(BuildInfo::WebSite())});
    QVERIFY(prompter.asked.first().text.contains("This is a paid upgrade. "));
}

// The server is left with its default empty body. Only this case ends without a word: a body that
// has text but no tags, as in the next test, still leads to an offer.
void UpdateTest::emptyBodyClosesSilently()
{
    test::TinyHttpServer server;
    test::RecordingPrompter prompter;
    UpdateWindow w(QUrl(server.url()), prompter);
    QVERIFY(runUntilClosed(w));
    QVERIFY(prompter.shown.isEmpty() && prompter.asked.isEmpty());
}

void UpdateTest::anyStatusIsReadAsTheDocument()
{
    test::TinyHttpServer server;
    server.status = 404;
    server.body = "<html><body>Not Found</body></html>";
    test::RecordingPrompter prompter;
    UpdateWindow w(QUrl(server.url()), prompter);
    QVERIFY(runUntilClosed(w));
    QCOMPARE(prompter.asked.size(), 1);
    // The page has none of the tags, so the version is empty and two blanks meet in the text. The
    // status 404 plays no part.
    QCOMPARE(prompter.asked.first().text.left(24), QString("Version  is now availabl"));
}

void UpdateTest::oversizedReplyIsAnError()
{
    test::TinyHttpServer server;
    server.body = QByteArray(3 * 1024 * 1024, 'x');
    test::RecordingPrompter prompter;
    UpdateWindow w(QUrl(server.url()), prompter);
    QVERIFY(runUntilClosed(w));
    QCOMPARE(prompter.beeps, 1);
    QCOMPARE(prompter.texts(), QStringList{UpdateDocument::communicationError(299)});
    QVERIFY(prompter.asked.isEmpty());
}

void UpdateTest::refusedConnection()
{
    quint16 port;
    {
        test::TinyHttpServer closed;
        // The server is gone at the end of this block and only its port number is kept, so nothing
        // listens there when the window connects.
        port = closed.serverPort();
    }
    test::RecordingPrompter prompter;
    UpdateWindow w(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)), prompter);
    QVERIFY(runUntilClosed(w));
    QCOMPARE(prompter.beeps, 1);
    QCOMPARE(
        prompter.texts(),
        QStringList{"There was a communication error with the website: the server refused the connection. "
                    "Please try again later. (Code: 1)"});
}

// Whatever status came first, a reply that broke on its way is an error, never an offer; and the
// window never vanishes without a word.
void UpdateTest::brokenExchangesAreCommunicationErrors_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint64>("announced");
    QTest::addColumn<int>("dripMs");
    QTest::addColumn<QByteArray>(
        "location"); // "self": a chain on the same server; "itself": to the same address
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("told"); // the words that say what went wrong
    QTest::newRow("cut short: 1000 bytes announced, 40 sent")
        << 200 << QByteArray(40, 'x') << qint64(1000) << 0 << QByteArray() << 2 << "closed the connection";
    QTest::newRow("dripping past the deadline")
        << 200 << QByteArray("<CurrentVersion>99.0</CurrentVersion>") << qint64(-1) << 100 << QByteArray()
        << 4 << "did not answer in time";
    QTest::newRow("redirect to a file")
        << 302 << QByteArray() << qint64(-1) << 0 << QByteArray("file:///etc/passwd") << 11
        << "sent the check elsewhere";
    QTest::newRow("endless redirects") << 302 << QByteArray() << qint64(-1) << 0 << QByteArray("self") << 10
                                       << "from address to address without end (a redirect loop)";
    QTest::newRow("a redirect to itself")
        << 302 << QByteArray() << qint64(-1) << 0 << QByteArray("itself") << 10 << "(a redirect loop)";
}

void UpdateTest::brokenExchangesAreCommunicationErrors()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(qint64, announced);
    QFETCH(int, dripMs);
    QFETCH(QByteArray, location);
    QFETCH(int, code);
    QFETCH(QString, told);
    test::TinyHttpServer server;
    server.status = status;
    server.body = body;
    server.announced = announced;
    server.dripMs = dripMs;
    // An endless chain of redirects on the same server, each to an address not seen before.
    server.location = location == "self"     ? (server.url() + "/chain/%1").toUtf8()
                      : location == "itself" ? (server.url() + "/Updates/vantrel.xml").toUtf8()
                                             : location;
    test::RecordingPrompter prompter;
    UpdateWindow w(QUrl(server.url()), prompter);
    w.setDeadline(1500);
    QVERIFY(runUntilClosed(w, 8000));
    QCOMPARE(prompter.texts(), QStringList{UpdateDocument::communicationError(code)});
    QVERIFY2(prompter.texts().first().contains(told), qPrintable(prompter.texts().first()));
    QCOMPARE(prompter.beeps, 1);
    QVERIFY(prompter.asked.isEmpty());
}

// A server that streams without end: the download stops at the 1 MiB cap, the check ends with the
// communication error, and the program's memory stays flat.
void UpdateTest::endlessReplyIsCutAtTheCap()
{
    test::TinyHttpServer server;
    server.endless = true;
    test::RecordingPrompter prompter;
    UpdateWindow w(QUrl(server.url()), prompter);
    QVERIFY(runUntilClosed(w, 20000));
    QCOMPARE(prompter.texts(), QStringList{UpdateDocument::communicationError(299)});
    // The server may have sent more than the cap, because socket buffers on both sides take in
    // data that the window never reads. Hence the wide bound of 64 MiB.
    QVERIFY2(server.sent < 64 * 1024 * 1024, qPrintable(QString::number(server.sent)));
    // The download went no further: the connection is closed, not left to fill its buffers.
    QTRY_VERIFY2_WITH_TIMEOUT(server.clientGone, "the connection stayed open: the download went on", 20000);
}

void UpdateTest::longDescriptionIsCut()
{
    QString many;
    // The lines come to 538,890 characters, about half the cap, so the description arrives whole
    // and it is the shortening that cuts it.
    for (int i = 0; i < 50000; ++i) // under the 1 MiB cap
        many += QStringLiteral("line %1\n").arg(i);
    test::TinyHttpServer server;
    server.body = ("<CurrentVersion>99.0</CurrentVersion><Description>" + many + "</Description>").toUtf8();
    test::RecordingPrompter prompter;
    UpdateWindow w(QUrl(server.url()), prompter);
    QVERIFY(runUntilClosed(w));
    QCOMPARE(prompter.asked.size(), 1);
    const QString shown = prompter.asked.first().explanation;
    QVERIFY2(shown.size() <= 1201, qPrintable(QString::number(shown.size())));
    // Nineteen line breaks make twenty lines of some 150 characters in all, so here the limit on
    // lines cuts long before the limit of 1200 characters and an ellipsis.
    QCOMPARE(shown.count('\n'), 19);
    QVERIFY(shown.endsWith(QChar(0x2026)));
    QVERIFY(shown.startsWith("line 0\nline 1\n"));

    // One unbroken line: cut by length. And the box stays within the screen.
    const QString line(1000000, 'w');
    const QString cut = UpdateDocument::shortened(line);
    // Zero-width spaces give a long word places to wrap without being seen. They are taken out
    // before counting, so the limit holds for the visible text: 1200 characters and the ellipsis.
    QCOMPARE(QString(cut).remove(QChar(0x200B)).size(), 1201);
    QCOMPARE(UpdateDocument::shortened("short"), QString("short"));
    Prompter::Question q;
    q.text = "Version 99.0 is now available.";
    q.explanation = UpdateDocument::shortened(line);
    q.buttons = {"OK"};
    // The box has no parent, so the pointer here owns it and deletes it.
    std::unique_ptr<QMessageBox> box(MessageBoxPrompter::makeBox(q, nullptr));
    box->show();
    const QRect screen = box->screen()->availableGeometry();
    QVERIFY2(
        box->frameGeometry().height() <= screen.height() && box->frameGeometry().width() <= screen.width(),
        qPrintable(
            QStringLiteral("%1x%2").arg(box->frameGeometry().width()).arg(box->frameGeometry().height())));
}

void UpdateTest::cancelAbandonsALateReply()
{
    test::TinyHttpServer server;
    server.body = "<CurrentVersion>99.0</CurrentVersion>";
    server.delayMs = 400;
    test::RecordingPrompter prompter;
    UpdateWindow w(QUrl(server.url()), prompter);
    w.show();
    QTRY_COMPARE(server.requests.size(), 1);
    QVERIFY(w.ProgressBar1()->maximum() == 0 && w.ProgressBar1()->isVisible());
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
    // No question once the reply has been sent, nor once a later check's reply, sent after it, has
    // been heard.
    QTRY_COMPARE(server.sent, qint64(server.body.size()));
    QVERIFY(laterCheckAnswered(server.delayMs));
    QVERIFY(prompter.shown.isEmpty() && prompter.asked.isEmpty());

    // A server that never answers: the window waits until Cancel, still open once a check begun
    // after its request has been answered.
    test::TinyHttpServer mute;
    mute.silent = true;
    UpdateWindow waiting(QUrl(mute.url()), prompter);
    waiting.show();
    QTRY_COMPARE(mute.requests.size(), 1);
    QVERIFY(laterCheckAnswered(400));
    QVERIFY(waiting.isVisible());
    waiting.PushButton1()->click();
    QVERIFY(!waiting.isVisible());
    QVERIFY(prompter.shown.isEmpty());
}

void UpdateTest::markupStaysPlainText()
{
    Prompter::Question q;
    q.title = "New version available!";
    q.text = "Version <b>9</b> is now available. ";
    q.explanation = "<a href='http://evil.example/'>click</a><img src=x>";
    q.buttons = {"OK", "Cancel", "Go to Website"};
    q.cancelButton = 1;
    std::unique_ptr<QMessageBox> box(MessageBoxPrompter::makeBox(q, nullptr));
    QCOMPARE(box->textFormat(), Qt::PlainText);
    // QMessageBox has no accessor for the label of the informative text, so it is found by the
    // object name Qt gives it. Its format is checked apart from that of the box because this label
    // holds the description sent by the server.
    auto *info = box->findChild<QLabel *>("qt_msgbox_informativelabel");
    QVERIFY(info);
    QCOMPARE(info->textFormat(), Qt::PlainText);
    QCOMPARE(info->text(), q.explanation);
    QCOMPARE(box->buttons().size(), 3);
    QCOMPARE(box->defaultButton()->text(), QString("OK"));
    QCOMPARE(box->escapeButton()->text(), QString("Cancel"));
}

void UpdateTest::selfTestStartsTheCheck()
{
    test::TinyHttpServer server;
    server.body = ("<CurrentVersion>" + kRunning + "</CurrentVersion>").toUtf8();
    server.delayMs = 400;
    test::RecordingPrompter prompter;
    auto *selfTest = new SelfTest(QUrl(server.url()), prompter);
    QPointer<SelfTest> guard(selfTest);
    selfTest->show();
    QCOMPARE(selfTest->windowTitle(), QString("Self Test"));
    QCOMPARE(selfTest->StaticText2()->text(), BuildInfo::LongVersion());
    QVERIFY(selfTest->PushButton1()->isDefault());
    // Looked at while the check is under way: its request has reached the server, which holds the
    // reply back.
    bool looked = false, selfTestHidden = false;
    QTimer probe;
    connect(&probe, &QTimer::timeout, [&] {
        if (looked || server.requests.isEmpty())
            return;
        looked = true;
        selfTestHidden = guard && !guard->isVisible();
    });
    probe.start(5);
    selfTest->PushButton1()->click();
    QVERIFY(looked);
    QVERIFY(selfTestHidden);
    QCOMPARE(prompter.texts(), QStringList{"You are using the current version. No update is available."});
    QTRY_VERIFY(!guard);
}

// Supplies main() with the application object that widgets need. The moc file is included below
// because a class with Q_OBJECT is defined in a source file rather than a header.
QTEST_MAIN(UpdateTest)
#include "tst_update.moc"
