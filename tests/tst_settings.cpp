#include "core/Settings.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <QTest>
#include <climits>

using namespace vantrel;

struct Expected
{
    // The order of the fields matters: rows fill this struct by position, top before left, as in
    // the #Window1Position line.
    int top, left, onscreen, period, darkness;
    QString mode, autoMin;
    bool fill;
};
// Needed so that an Expected can be a column type for addColumn() and be fetched again with
// QFETCH.
Q_DECLARE_METATYPE(Expected)

class SettingsTest : public QObject
{
    Q_OBJECT
private slots:
    void load_data();
    void load();
    void directivesKeepFileOrderAfterAnEmptyFirstElement();
    void asNumber_data();
    void asNumber();
    void writesSevenLinesThatReadBack();
    void fileThatIsNoSettingsFile_data();
    void fileThatIsNoSettingsFile();
};

void SettingsTest::load_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<Expected>("expected");

    // What a new AppState holds when the file sets nothing: zeros, empty texts and false. Rows
    // below state only how they differ from it.
    const Expected launch{0, 0, 0, 0, 0, {}, {}, false};
    // Changes a copy, so one row's values cannot leak into the next.
    const auto with = [&launch](auto change) {
        Expected e = launch;
        change(e);
        return e;
    };

    // Defaults apply only when the file is missing. A file that exists but is empty leaves the
    // launch values, as the next row shows.
    QTest::newRow("no file: defaults")
        << false << QByteArray() << Expected{70, 10, 5000, 10000, 255, "Random", "False", false};
    QTest::newRow("empty file: launch values, not defaults") << true << QByteArray() << launch;
    QTest::newRow("typical") << true
                             << QByteArray(
                                    "#Window1Position 120,300\n#OnscreenTime 25\n#PeriodBetweenFlashes "
                                    "20000\n#Darkness 200\n#MyMode ListOrder\n#MyAutoMin False\n"
                                    "#FillScreen True\n")
                             << Expected{120, 300, 25, 20000, 200, "ListOrder", "False", true};
    QTest::newRow("key in other case")
        << true << QByteArray("#onscreentime 30\n") << with([](Expected &e) { e.onscreen = 30; });
    QTest::newRow("mode kept as written")
        << true << QByteArray("#MyMode random\n") << with([](Expected &e) { e.mode = "random"; });
    // A lone number is the top, and left keeps its launch value of 0.
    QTest::newRow("position with one number")
        << true << QByteArray("#Window1Position 200\n") << with([](Expected &e) { e.top = 200; });
    // Reading stops at the empty line, so #OnscreenTime 7 is not seen and onscreen stays 0.
    QTest::newRow("empty line ends the file") << true << QByteArray("#Darkness 10\n\n#OnscreenTime 7\n")
                                              << with([](Expected &e) { e.darkness = 10; });
    QTest::newRow("other first character ends the file")
        << true << QByteArray("#Darkness 10\nx\n#OnscreenTime 7\n")
        << with([](Expected &e) { e.darkness = 10; });
    QTest::newRow("comments skipped") << true << QByteArray("' a comment\n#Darkness 10\n'#OnscreenTime 7\n")
                                      << with([](Expected &e) { e.darkness = 10; });
    // Without a blank after the key the line is no directive, so the earlier 40 stands.
    QTest::newRow("key without blank is skipped")
        << true << QByteArray("#Darkness 40\n#Darkness\n") << with([](Expected &e) { e.darkness = 40; });
    // Here the blank makes it a directive with an empty value. That reads as 0 and replaces the
    // 40, which leaves the same state as launch.
    QTest::newRow("key with blank and nothing gives 0")
        << true << QByteArray("#Darkness 40\n#Darkness \n") << launch;
    QTest::newRow("later line wins") << true << QByteArray("#Darkness 40\n#darkness 41\n")
                                     << with([](Expected &e) { e.darkness = 41; });
    QTest::newRow("unknown key ignored")
        << true << QByteArray("#Colour blue\n#Darkness 9\n") << with([](Expected &e) { e.darkness = 9; });
    // The flag's case does not matter, but autoMin is stored in one spelling: tRuE becomes "True".
    QTest::newRow("flags: true in lower case")
        << true << QByteArray("#FillScreen true\n#MyAutoMin tRuE\n") << with([](Expected &e) {
               e.fill = true;
               e.autoMin = "True";
           });
    // Anything but true turns autoMin into "False", which differs from the empty text it has when
    // the key is absent.
    QTest::newRow("flags: yes and 1 are false") << true << QByteArray("#FillScreen yes\n#MyAutoMin 1\n")
                                                << with([](Expected &e) { e.autoMin = "False"; });
    // CR LF must count as one line end. Taken as two, it would make an empty line and end the file
    // after #Darkness 3. The last line counts without a line end.
    QTest::newRow("CR LF and lone CR")
        << true << QByteArray("#Darkness 3\r\n#OnscreenTime 4\r#PeriodBetweenFlashes 5")
        << with([](Expected &e) {
               e.darkness = 3;
               e.onscreen = 4;
               e.period = 5;
           });
    QTest::newRow("negative position")
        << true << QByteArray("#Window1Position -20,-300\n") << with([](Expected &e) {
               e.top = -20;
               e.left = -300;
           });
}

void SettingsTest::load()
{
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, contents);
    QFETCH(Expected, expected);

    QTemporaryDir prefs;
    if (fileExists)
        test::writeFile(prefs.filePath("vantrel.txt"), contents);
    AppState s;
    Settings::LoadSettings(prefs.path(), s);

    QCOMPARE(s.Window1Top, expected.top);
    QCOMPARE(s.Window1Left, expected.left);
    QCOMPARE(s.OnscreenTime, expected.onscreen);
    QCOMPARE(s.PeriodBetweenFlashes, expected.period);
    QCOMPARE(s.Darkness, expected.darkness);
    QCOMPARE(s.MyMode, expected.mode);
    QCOMPARE(s.MyAutoMin, expected.autoMin);
    QCOMPARE(s.FillScreen, expected.fill);
}

void SettingsTest::directivesKeepFileOrderAfterAnEmptyFirstElement()
{
    QTemporaryDir prefs;
    // Two blanks follow #MyMode: the first ends the key and the second belongs to the text.
    test::writeFile(prefs.filePath("vantrel.txt"), "#MyMode  List Order\n'skip\n#DARKNESS 7\n#NoBlank\n");
    AppState s;
    Settings::LoadSettings(prefs.path(), s);
    // The comment and the key without a blank add no element, so the count is the empty first one
    // plus two directives.
    QCOMPARE(s.Directives.size(), 3);
    QCOMPARE(s.Directives[0].name, QString());
    // Names are stored in lower case, which is what lets keys match in whatever case they were
    // written.
    QCOMPARE(s.Directives[1].name, QString("mymode"));
    QCOMPARE(s.Directives[1].text, QString(" List Order"));
    QCOMPARE(s.Directives[2].name, QString("darkness"));
    QCOMPARE(s.Directives[2].text, QString("7"));
}

void SettingsTest::fileThatIsNoSettingsFile_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("settings");
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("blank lines only") << QByteArray("\n\r\n") << true;
    QTest::newRow("comment first") << QByteArray("' mine\n#Darkness 3\n") << true;
    QTest::newRow("other text after the directives") << QByteArray("#Darkness 3\n[x]\n") << true;
    QTest::newRow("UTF-8 in a value") << QByteArray("#MyMode Zuf\xc3\xa4llig\n") << true;
    QTest::newRow("UTF-8 with the mark some editors add") << QByteArray("\xef\xbb\xbf#Darkness 3\n") << true;
    QTest::newRow("not UTF-8") << QByteArray("#MyMode Zuf\xe4llig\n") << false;
    QTest::newRow("NUL") << QByteArray("#Darkness 3\n\0\n", 15) << false;
    QTest::newRow("other text first") << QByteArray("[General]\n#Darkness 3\n") << false;
    QTest::newRow("empty first line") << QByteArray("\n#Darkness 3\n") << false;
    QTest::newRow("a picture") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << false;
}

// Text that is no settings file is told apart from a file that merely holds nothing, which the
// program would write over at quit; the defaults stand in for it.
void SettingsTest::fileThatIsNoSettingsFile()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, settings);
    QTemporaryDir prefs;
    test::writeFile(prefs.filePath("vantrel.txt"), contents);
    AppState s;
    QCOMPARE(Settings::LoadSettings(prefs.path(), s),
             settings ? TextFile::ReadResult::Read : TextFile::ReadResult::Unreadable);
    if (!settings) {
        QCOMPARE(s.Darkness, 255);
        QCOMPARE(s.MyMode, QString("Random"));
        QCOMPARE(s.Window1Top, 70);
    } else if (contents.contains("#Darkness 3")) {
        QCOMPARE(s.Darkness, 3);
    }
}

void SettingsTest::asNumber_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("number");
    QTest::newRow("plain") << "25" << 25;
    QTest::newRow("fraction dropped") << "12.9" << 12;
    QTest::newRow("negative fraction toward zero") << "-7.5" << -7;
    QTest::newRow("plus sign") << "+8" << 8;
    // Parsing stops at the first character that cannot continue the number, so "3,4" gives 3 and
    // "40ms" gives 40.
    QTest::newRow("cut at comma") << "3,4" << 3;
    QTest::newRow("trailing text") << "40ms" << 40;
    QTest::newRow("not a number") << "abc" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("sign alone") << "-" << 0;
    QTest::newRow("leading blanks skipped") << "  42" << 42;
    // The value is beyond what an int holds, so it must stop at the limit and not wrap round.
    QTest::newRow("too large saturates") << "99999999999" << INT_MAX;
    QTest::newRow("too small saturates") << "-99999999999" << INT_MIN;
    // U+0663 is a decimal digit in Unicode, so a test with QChar::isDigit() would accept it. Only
    // 0 to 9 count here.
    QTest::newRow("non-ASCII digits are not digits") << QString::fromUtf8("\u0663") << 0;
}

void SettingsTest::asNumber()
{
    QFETCH(QString, value);
    QFETCH(int, number);
    QCOMPARE(Settings::asNumber(value), number);
}

void SettingsTest::writesSevenLinesThatReadBack()
{
    QTemporaryDir prefs;
    // Whatever the old file held, only the seven lines come back, in their order.
    test::writeFile(prefs.filePath("vantrel.txt"), "' old comment\n#Colour blue\n#FillScreen True\n");
    AppState s;
    s.Window1Top = -20;
    s.Window1Left = 300;
    s.OnscreenTime = 25;
    s.PeriodBetweenFlashes = 20000;
    s.Darkness = 200;
    s.MyMode = "random";
    // Saved as "True", while the mode "random" keeps its spelling.
    s.MyAutoMin = "TRUE";
    s.FillScreen = false;
    QVERIFY(Settings::SaveSettings(prefs.path(), s));
    QCOMPARE(
        test::readFile(prefs.filePath("vantrel.txt")),
        QByteArray("#Window1Position -20,300\n#OnscreenTime 25\n#PeriodBetweenFlashes 20000\n#Darkness 200\n"
                   "#MyMode random\n#MyAutoMin True\n#FillScreen False\n"));

    // A second state, so the values compared can only have come from the file.
    AppState back;
    Settings::LoadSettings(prefs.path(), back);
    QCOMPARE(back.Window1Top, -20);
    QCOMPARE(back.Window1Left, 300);
    QCOMPARE(back.MyMode, QString("random"));
    QCOMPARE(back.MyAutoMin, QString("True"));
    QCOMPARE(back.FillScreen, false);
    // Saving leaves no other visible file, such as a temporary one, beside the settings.
    QCOMPARE(QDir(prefs.path()).entryList(QDir::Files), QStringList{"vantrel.txt"});
}

// No window is made here, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
