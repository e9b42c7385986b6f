/*
 * Shows the user guide in a read-only window and prints it. The constructor fills the text box
 * from helpText(), and PrintHelpText() reads the text back from that box and hands it to
 * printText(), which breaks it into lines and draws them page by page. Closing the window, by hand
 * or after printing, runs through closeEvent(), where flashing is resumed. The window deletes
 * itself once closed, so it must live on the heap and not be used afterwards.
 */
#include "Help.h"

#include "HelpText.h"
#include "core/AppControl.h"
#include "core/Prompter.h"
#include "ui/FitLayout.h"
#include "ui/Widgets.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextLayout>
#include <cmath>

namespace vantrel {

namespace {

// All in points, 72 to the inch. The block is 540 - 48 = 492 wide and 720 - 48 = 672 high;
// starting at 36 it ends at 708, just above the footer's baseline at 720.
constexpr double kPageHeight = 720;
constexpr double kMargins = 48;
constexpr double kBlockWidth = 540 - kMargins;
constexpr double kBlockHeight = kPageHeight - kMargins;
constexpr double kOrigin = 36;

// Fonts in points: the painter's unit is one point, so a pixel size is a point size here.
QFont printFont(const QString &family, bool bold)
{
    QFont f(family);
    // A point size would be converted at the printer's resolution and then enlarged again by the
    // painter's scale.
    f.setPixelSize(10);
    f.setBold(bold);
    return f;
}

// Blank lines inside the text are kept, those at its end dropped: "a\n\nb\n" gives "a", "" and
// "b". The font must be the one drawn with, or lines overrun the block.
QStringList wrap(const QString &text, const QFont &font, double width)
{
    QStringList lines;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        if (paragraph.isEmpty()) {
            lines.append(QString());
            continue;
        }
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width decides how much text the line takes, so it is set before the length is
            // read.
            line.setLineWidth(width);
            lines.append(paragraph.mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
    }
    // Trailing blank lines could otherwise bring out a last page with nothing but its footer.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

Help::Help(AppControl &control, QWidget *parent) : QMainWindow(parent), m_control(control)
{
    setWindowTitle(QStringLiteral("Vantrel Help"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    closeOnEscape(this);
    auto *closeKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);
    auto *content = new QWidget(this);
    auto *fit = new FitLayout(content, QSize(350, 348));
    setCentralWidget(content);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    m_text = new QPlainTextEdit;
    fit->add(m_text, {20, 19, 310, 309}, FitLayout::FixedSize);
    // The outer layout sizes the content widget, in which the inner one then places the text box,
    // without waiting for the window to be shown.
    layout()->activate();
    fit->activate();
    m_text->setReadOnly(true);
    m_text->setTabChangesFocus(true);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_text->setPlainText(helpText());
}

void Help::closeEvent(QCloseEvent *event)
{
    Event_Close();
    QMainWindow::closeEvent(event);
}

void Help::Event_Close()
{
    m_control.resumeFlashing(AppControl::Pause::Help);
}

QString printTimeStamp()
{
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    // The locale's short date, but a paper kept for years needs the whole year: 02.01.2027, 1/2/2027.
    QString date = locale.dateFormat(QLocale::ShortFormat);
    // Matches exactly two y's: dd.MM.yy becomes dd.MM.yyyy, while a format with yyyy stays as it
    // is.
    static const QRegularExpression shortYear(QStringLiteral("(?<!y)yy(?!y)"));
    date.replace(shortYear, QStringLiteral("yyyy"));
    return locale.toString(now.time(), QLocale::ShortFormat) + QStringLiteral(", ") +
           locale.toString(now.date(), date);
}

int printText(QPrinter &printer, const QString &text, const QString &timeStamp)
{
    printer.setFullPage(true);
    QPainter p;
    if (!p.begin(&printer))
        return 0;
    const double scale = printer.resolution() / 72.0;
    p.scale(scale, scale);
    p.setPen(Qt::black);

    const QFont body = printFont(QStringLiteral("Courier"), true);
    const QFont footer = printFont(QStringLiteral("Arial"), false);
    const QFontMetricsF metrics(body);
    const QStringList lines = wrap(text, body, kBlockWidth);
    // A line spacing of 11.5 gives 672 / 11.5 = 58 lines. At least one, or the page loop would
    // never advance.
    const int perBlock = std::max(1, int(std::floor(kBlockHeight / metrics.lineSpacing())));

    const auto drawFooter = [&](int page) {
        p.setFont(footer);
        p.drawText(QPointF(40, kPageHeight), QStringLiteral("page ") + QString::number(page));
        p.drawText(QPointF(100, kPageHeight), timeStamp);
        p.setFont(body);
    };

    p.setFont(body);
    int page = 1;
    qsizetype next = 0;
    while (next < lines.size()) {
        for (int i = 0; i < perBlock && next < lines.size(); ++i, ++next)
            p.drawText(QPointF(kOrigin, kOrigin + metrics.ascent() + i * metrics.lineSpacing()), lines[next]);
        // A new page is begun only when lines remain; the last page gets its footer after the
        // loop. With 58 to a page, 120 lines make 58, 58 and 4: three pages. Empty text still
        // gives one page, with a footer.
        if (next < lines.size()) {
            drawFooter(page);
            printer.newPage();
            ++page;
        }
    }
    drawFooter(page);
    p.end();
    return page;
}

void PrintHelpText(Help &help, Prompter &prompter)
{
    // Taken before the printer dialog, so time spent there does not count.
    const QString stamp = printTimeStamp();
    QPrinter printer(QPrinter::HighResolution);
    // The PDF's title, and the job's name in the print queue.
    printer.setDocName(QStringLiteral("Vantrel Help"));
    if (prompter.choosePrinter(printer, nullptr))
        printText(printer, help.TextArea1()->toPlainText(), stamp);
    help.close();
}

} // namespace vantrel
