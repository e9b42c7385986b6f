/*
 * Runs the window in which the user checks, reorders, previews and groups pictures. The window
 * turns clicks, keys and buttons into calls on the library object, which owns the rows and reports
 * new counts back by signal. Previews are decoded on a worker thread and finished on the window's
 * own thread, where an optional follow-up step opens the dialog for changing the file. One button
 * at a time may answer the Return key, depending on what the user last did. Closing saves the list
 * and then either resumes the flashing or closes the control panel.
 */
#include "Maintenance.h"

#include "ChangeImageName.h"
#include "Preview.h"
#include "WordwellView.h"
#include "core/AppControl.h"
#include "core/AppState.h"
#include "core/KeyNames.h"
#include "core/Prompter.h"
#include "picture/PictureDecoder.h"
#include "ui/FitLayout.h"
#include "ui/Widgets.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

namespace vantrel {

namespace {

constexpr int kWidth = 622;
constexpr int kHeight = 422;

// Plain text is set because one of these labels shows file names, and a name holding markup must
// appear as it is written.
QLabel *label(FitLayout *layout, const QRect &geometry, const QString &text,
              Qt::Alignment align = Qt::AlignLeft, int flags = FitLayout::Plain)
{
    auto *l = makeBold(new QLabel(text));
    l->setAlignment(align | Qt::AlignVCenter);
    l->setTextFormat(Qt::PlainText);
    layout->add(l, geometry, flags);
    return l;
}

// Return is handed out by makeDefault() and stopDefault(), so a button must not become the default
// merely by having the focus.
QPushButton *button(FitLayout *layout, const QRect &geometry, const QString &text)
{
    auto *b = makeBold(new QPushButton(text));
    b->setAutoDefault(false);
    layout->add(b, geometry);
    return b;
}

} // namespace

Maintenance::Maintenance(AppState &state, const Paths &paths, FlashList &flashList, Prompter &prompter,
                         AppControl &control, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMaximizeButtonHint),
      m_state(state), m_prompter(prompter), m_control(control), m_library(paths, flashList, prompter, control)
{
    setWindowTitle(QStringLiteral("Image Maintenance"));
    // The window deletes itself when closed, so it must be created with new and not be used after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    closeOnEscape(this);
    createControls();
    connect(&m_library, &ImageLibrary::countsChanged, this, &Maintenance::showCounts);
    connect(&m_library, &ImageLibrary::checkedCountChanged, this,
            [this](int checked) { m_checkedImages->setText(countText(checked)); });
    // Comes last: the labels must exist and the signals be connected before loading, so that
    // counts announced by the library have somewhere to go.
    Event_Open();
}

void Maintenance::createControls()
{
    // The places of the design, at the font it was made for: a larger font widens the window, and
    // the list takes the height the window is given.
    auto *fit = new FitLayout(this, QSize(kWidth, kHeight));
    fit->setSizeConstraint(QLayout::SetMinAndMaxSize);
    m_wordwell = new WordwellView;
    fit->add(m_wordwell, {20, 20, 282, 210}, FitLayout::FixedWidth | FitLayout::Stretch);
    m_wordwell->setModel(&m_library.wordwell());
    m_wordwell->horizontalHeader()->hide();
    m_wordwell->verticalHeader()->hide();
    // Fixed row heights keep a 100,000-row list from measuring every row.
    m_wordwell->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_wordwell->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_wordwell->setShowGrid(true);
    m_wordwell->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_wordwell->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_wordwell->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab goes on to the buttons; the arrows move between rows.
    m_wordwell->setTabKeyNavigation(false);
    // The width left for the cells, split one tenth to nine tenths. With a frame of 1 and a scroll
    // bar of 14 it is 266, giving 26 for the boxes and 240 for the names.
    const int inner =
        282 - 2 * m_wordwell->frameWidth() - m_wordwell->verticalScrollBar()->sizeHint().width();
    m_wordwell->setColumnWidth(0, inner / 10);
    m_wordwell->setColumnWidth(1, inner - inner / 10);
    // The names take what the view has beside the boxes: wider than that, a chosen row would scroll
    // the boxes half out of sight.
    m_wordwell->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // The code column stays in the model but out of sight; its value follows the check box.
    m_wordwell->setColumnHidden(2, true);
    m_wordwell->cellClick = [this](int row, int column, int x, int y, Qt::KeyboardModifiers modifiers) {
        return Wordwell_CellClick(row, column, x, y, modifiers);
    };
    m_wordwell->rowKey = [this](int row, int key) { return Wordwell_Key(row, key); };
    connect(m_wordwell, &WordwellView::doubleClicked, this, &Maintenance::Wordwell_DoubleClick);
    connect(m_wordwell, &WordwellView::dragStarted, this, &Maintenance::Wordwell_DragRow);
    m_wordwell->setContextMenuPolicy(Qt::CustomContextMenu);
    // A click below the last row has no valid index and brings up no menu. popup() returns at
    // once, so the menu has to delete itself when it closes.
    connect(m_wordwell, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const QModelIndex index = m_wordwell->indexAt(at);
        if (QMenu *menu = index.isValid() ? contextMenuFor(index.row()) : nullptr) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(m_wordwell->viewport()->mapToGlobal(at));
        }
    });

    label(fit, {18, 236, 192, 20}, QStringLiteral("Number of Checked Images:"));
    m_checkedImages = label(fit, {228, 236, 72, 20}, {}, Qt::AlignHCenter);
    label(fit, {18, 261, 134, 20}, QStringLiteral("Number of Images:"));
    m_totalImages = label(fit, {228, 261, 72, 20}, {}, Qt::AlignHCenter);
    // At the left edge of the captions above it, which the design missed by two points.
    label(fit, {18, 286, 156, 20}, QStringLiteral("Number of Categories:"));
    m_numCategories = label(fit, {228, 286, 72, 20}, {}, Qt::AlignHCenter);
    QLabel *newCategory = label(fit, {18, 317, 282, 20}, QStringLiteral("New &Category"), Qt::AlignHCenter);
    newCategory->setTextFormat(Qt::AutoText);

    m_newWord = new QLineEdit;
    fit->add(m_newWord, {20, 339, 282, 22}, FitLayout::FixedWidth);
    newCategory->setBuddy(m_newWord);
    connect(m_newWord, &QLineEdit::textChanged, this, &Maintenance::NewWord_TextChange);
    m_addWord = button(fit, {18, 382, 125, 20}, QStringLiteral("&Add Category"));
    m_deleteWord = button(fit, {175, 382, 125, 20}, QStringLiteral("De&lete Category"));
    connect(m_addWord, &QPushButton::clicked, this, &Maintenance::AddWord_Action);
    connect(m_deleteWord, &QPushButton::clicked, this, &Maintenance::DeleteWord_Action);

    // Tab goes from the list to Delete, then Add, then the text field, which differs from the
    // order in which the widgets are made.
    setTabOrder(m_wordwell, m_deleteWord);
    setTabOrder(m_deleteWord, m_addWord);
    setTabOrder(m_addWord, m_newWord);

    m_line1 = new QFrame;
    m_line1->setFrameShape(QFrame::VLine);
    m_line1->setStyleSheet(QStringLiteral("color: black"));
    fit->add(m_line1, {320, 20, 1, kHeight - 40}, FitLayout::FullHeight | FitLayout::FixedSize);

    m_sample = new QLabel;
    fit->add(m_sample, {340, 21, PreviewPlacement::kWidth, PreviewPlacement::kHeight}, FitLayout::FixedSize);
    m_sample->setFocusPolicy(Qt::NoFocus);
    m_sample->setAttribute(Qt::WA_TranslucentBackground);
    m_imageName = label(fit, {340, 230, 262, 20}, {}, Qt::AlignHCenter, FitLayout::FixedWidth);
    QLabel *help = label(fit, {340, 248, 262, 161},
                         withNativeKeyNames(QStringLiteral(
                             "To reorder, click and drag a row.\n"
                             "Control-click an image to see it.\n"
                             "Command-click an image to change the file name or delete the file.\n"
                             "Double-click a Category to check all images in that Category.\n"
                             "Shift-double-click a Category to uncheck all images in that Category.")),
                         Qt::AlignHCenter);
    help->setWordWrap(true);
    help->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    // Beyond the window's width: it holds the names, but is never seen nor reached with Tab.
    m_myImages = new QListView(this);
    m_myImages->setGeometry(645, 20, 229, 115);
    m_myImages->setModel(&m_library.myImages());
    m_myImages->setFocusPolicy(Qt::NoFocus);
    m_myImages->hide();
    fit->activate();
    resize(fit->sizeHint());
}

// Reached by keys that the focused child left unhandled. Return and Enter press the current
// default button; with none set they are passed on like any other key.
void Maintenance::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_default) {
        m_default->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Keeps at most one default button: the former one loses its mark before the new one takes over.
void Maintenance::makeDefault(QPushButton *button)
{
    if (m_default && m_default != button)
        m_default->setDefault(false);
    m_default = button;
    button->setDefault(true);
}

// Can be called for a button that is not the default; `m_default` is cleared only if it is this
// one, so another button keeps its role.
void Maintenance::stopDefault(QPushButton *button)
{
    button->setDefault(false);
    if (m_default == button)
        m_default = nullptr;
}

// Shows the library's stored counts rather than counting the rows anew; Event_Close() judges by
// the same figures.
void Maintenance::showCounts()
{
    const ImageCounts &c = m_library.shownCounts();
    m_checkedImages->setText(countText(c.checked));
    m_totalImages->setText(countText(c.pictures));
    m_numCategories->setText(countText(c.categories));
}

void Maintenance::Event_Open()
{
    m_library.clear();
    m_library.LoadImageList();
}

// Starts showing a picture and returns before it is decoded. True means only that the work has
// begun; the file may still turn out unreadable, which previewReady() reports. `then` runs once
// the picture is on show, and not at all if decoding fails or another preview is asked for first.
bool Maintenance::showPreview(const QString &name, std::function<void()> then)
{
    m_imageName->setText(name);
    // The one being made, if any, is let finish and forgotten: only the latest is shown.
    m_preview.disconnect(this);
    m_previewPending = false;
    const QString path = QDir(m_library.paths().picturesFolder()).filePath(name);
    // A file that is gone or yields no size is reported at once, without starting a worker.
    if (!QFileInfo::exists(path) || PictureDecoder::uprightSize(path).isEmpty()) {
        tellDamaged();
        return false;
    }
    // Replaces the follow-up of an earlier request too: after a Command-click on one picture and a
    // quick Control-click on another, the dialog for the first does not open.
    m_previewJob = {name, std::move(then)};
    m_previewPending = true;
    // The worker captures only its own copy of the path and touches no member or widget, since
    // those belong to the window's thread.
    m_preview.setFuture(QtConcurrent::run([path] {
        PreviewResult r;
        // Asked again because the file may vanish before the worker starts; the result then holds
        // no picture and previewReady() reports it.
        if (QFileInfo::exists(path))
            r.decoded = PictureDecoder::load(path, [&r](QSize size) {
                r.place = previewPlacement(size);
                return r.place.drawn.size();
            });
        return r;
    }));
    connect(&m_preview, &QFutureWatcherBase::finished, this, &Maintenance::previewReady);
    return true;
}

// Clears both name and picture, so that the name of a failed file does not stay beside an older
// preview.
void Maintenance::tellDamaged()
{
    m_prompter.message(QStringLiteral("This image is damaged and cannot be displayed!"),
                       Prompter::Icon::Caution, this);
    m_imageName->clear();
    m_sample->clear();
}

void Maintenance::previewReady()
{
    m_preview.disconnect(this);
    // Clears the flag on every way out, but only at the end: it stays set while `then` runs,
    // including for as long as a dialog opened by it is up.
    const auto done = qScopeGuard([this] { m_previewPending = false; });
    PreviewResult r = m_preview.result();
    // Taken out of the job before it is run, so that it runs once and a preview started meanwhile
    // can store its own follow-up.
    std::function<void()> then = std::exchange(m_previewJob.then, {});
    const QImage &picture = r.decoded.pixels;
    if (picture.isNull()) {
        tellDamaged();
        return;
    }
    const PreviewPlacement &place = r.place;
    m_state.CurrentPicture = picture;
    m_state.CurrentPictureSize = r.decoded.size;
    m_state.PictureScale = place.scale;
    m_state.PictureLeft = place.left;
    QImage prepared(PreviewPlacement::kWidth, PreviewPlacement::kHeight, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the picture need not cover the whole area.
    prepared.fill(Qt::transparent);
    m_state.PreparedPicture = Picture(prepared);
    {
        // The painter lives in its own block because it must have finished before the image is
        // turned into a pixmap.
        QPainter p(&m_state.PreparedPicture.image());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(place.drawn, picture);
    }
    m_sample->setPixmap(QPixmap::fromImage(m_state.PreparedPicture.image()));
    // Runs last, so that a dialog opened here finds the shared state already describing this
    // picture.
    if (then)
        then();
}

// Guards against a stale row number: if row 5 was moved or removed while the picture was decoded,
// row 5 now holds another name and the request is dropped without a message. The bounds test comes
// first because at() needs a valid index.
void Maintenance::editIfStill(int row, const QString &name)
{
    // The list may have changed while the preview was made.
    if (row < m_library.rows().size() && m_library.rows().at(row).name == name)
        editPicture(row);
}

// Opens the dialog for one picture row. The old name and the row are put into the shared state
// before the dialog is built, since that state is what it is given to work from. The row must be
// valid; editIfStill() sees to that. exec() returns only when the dialog is closed.
void Maintenance::editPicture(int row)
{
    m_state.OldImageName = m_library.rows().at(row).name;
    m_state.EditedImageRow = row;
    ChangeImageName dialog(m_state, m_library, m_prompter, this);
    connect(&dialog, &ChangeImageName::renamed, m_imageName, &QLabel::setText);
    connect(&dialog, &ChangeImageName::deleted, this, [this] {
        m_imageName->clear();
        m_sample->clear();
    });
    dialog.exec();
}

// True tells the view that the click is used up. Plain clicks return false, and so do clicks that
// started a preview, so that the view goes on with its usual handling. A click on a category also
// makes Delete the button that Return presses.
bool Maintenance::Wordwell_CellClick(int row, int, int, int, Qt::KeyboardModifiers modifiers)
{
    if (row < 0 || row >= m_library.rows().size())
        return false;
    const QString name = m_library.rows().at(row).name;
    if (name.startsWith(QLatin1Char('*'))) {
        stopDefault(m_addWord);
        makeDefault(m_deleteWord);
        return false;
    }
    // The Control key of the Mac is Meta to Qt; its Command key is Qt's Control.
    // A click on a picture that cannot be shown is consumed.
    if (modifiers & Qt::MetaModifier)
        return !showPreview(name);
    if (modifiers & Qt::ControlModifier)
        // The dialog opens once the picture is shown.
        return !showPreview(name, [this, row, name] { editIfStill(row, name); });
    return false;
}

bool Maintenance::Wordwell_Key(int row, int key)
{
    if (row < 0 || row >= m_library.rows().size())
        return false;
    QAbstractItemModel *model = m_wordwell->model();
    if (key == Qt::Key_Space) {
        const QModelIndex box = model->index(row, 0);
        if (!(box.flags() & Qt::ItemIsUserCheckable))
            return false;
        const bool checked = box.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        // Goes through the model, as a click on the box does, so that the row's code follows its
        // box.
        return model->setData(box, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    // On a picture the key deletes nothing by itself: it shows the picture and then opens the
    // dialog where the file can be deleted. The key counts as handled even if the preview fails.
    if (key == Qt::Key_Delete) {
        const QString name = m_library.rows().at(row).name;
        if (name.startsWith(QLatin1Char('*')))
            DeleteWord_Action();
        else
            showPreview(name, [this, row, name] { editIfStill(row, name); });
        return true;
    }
    return false;
}

// Gives null for a category or a row out of range, and the caller then shows no menu. The actions
// keep copies of the name and row, because the list may change while the menu is open;
// editIfStill() checks them again before the dialog opens.
QMenu *Maintenance::contextMenuFor(int row)
{
    if (row < 0 || row >= m_library.rows().size() || m_library.rows().at(row).hasCategoryName())
        return nullptr;
    auto *menu = new QMenu(this);
    const QString name = m_library.rows().at(row).name;
    menu->addAction(QStringLiteral("See the Picture"), this, [this, name] { showPreview(name); });
    menu->addAction(QStringLiteral("Change Name or Delete File..."), this,
                    [this, row, name] { showPreview(name, [this, row, name] { editIfStill(row, name); }); });
    return menu;
}

void Maintenance::Wordwell_DoubleClick(Qt::KeyboardModifiers modifiers)
{
    const int row = m_wordwell->selectedRow();
    if (row < 0)
        return;
    // Shift turns checking into unchecking. On a picture row the category's range is empty, so no
    // box changes.
    m_library.checkCategory(row, modifiers & Qt::ShiftModifier);
    stopDefault(m_deleteWord);
}

void Maintenance::Wordwell_DragRow()
{
    // After a drag, Return must no longer delete a category that was clicked before it.
    stopDefault(m_deleteWord);
    m_wordwell->viewport()->update();
}

// Also runs when AddWord_Action() clears the field, not only when the user types.
void Maintenance::NewWord_TextChange()
{
    stopDefault(m_deleteWord);
    makeDefault(m_addWord);
}

void Maintenance::AddWord_Action()
{
    if (!m_newWord->text().isEmpty()) {
        const int row = m_library.addCategory(m_newWord->text(), m_wordwell->selectedRow());
        m_wordwell->scrollTo(m_library.wordwell().index(row, 1));
        m_newWord->clear();
    }
    m_library.RecountImages();
    // Must follow clear(): emptying the field triggers NewWord_TextChange(), which makes Add the
    // default again. In the other order Return would stay tied to Add with nothing to add.
    stopDefault(m_addWord);
}

// Works on the selected row and removes categories only. For a picture it explains the other way
// and returns early, leaving counts and default button alone. If the user declines, the row stays
// but Return no longer deletes.
void Maintenance::DeleteWord_Action()
{
    const int row = m_wordwell->selectedRow();
    if (row >= 0) {
        const QString name = m_library.rows().at(row).name;
        if (!name.startsWith(QLatin1Char('*'))) {
            m_prompter.message(withNativeKeyNames(QStringLiteral(
                                   "You cannot remove an image this way.  Command-click an image file to "
                                   "bring up a new window where you can delete an image!")),
                               Prompter::Icon::Caution, this);
            return;
        }
        if (m_prompter.confirm(QStringLiteral("Press OK to delete ") + name, this))
            m_library.wordwell().removeRowAt(row);
    }
    m_library.RecountImages();
    stopDefault(m_deleteWord);
}

// Makes sure a list with pictures is not left with none checked. With 12 pictures and 0 checked,
// the first is checked, the list saved and the control panel closed instead of flashing being
// resumed. A list without pictures takes the normal way out, as there is nothing to check.
void Maintenance::Event_Close()
{
    const ImageCounts &shown = m_library.shownCounts();
    if (shown.pictures > 0 && shown.checked == 0) {
        m_prompter.message(
            QStringLiteral("You must have at least one checked image.  I will check the first "
                           "image in the list! and then close app.  You may then relaunch app to "
                           "continue!"),
            // At start-up the window is off the screen: the message then stands on its own, centred.
            Prompter::Icon::Caution, isVisible() && !testAttribute(Qt::WA_DontShowOnScreen) ? this : nullptr);
        // Has to come before saving, or the file would again hold no checked picture at the next
        // start.
        m_library.checkFirstPicture();
        m_library.SaveImageList();
        m_control.closeControlPanel();
        return;
    }
    m_library.SaveImageList();
    m_control.resumeFlashing(AppControl::Pause::PictureList);
}

void Maintenance::closeEvent(QCloseEvent *event)
{
    if (!m_closed) {
        // Set before Event_Close(), which can show a message and close the control panel: a
        // further close event arriving meanwhile is then just accepted, without saving or asking
        // twice.
        m_closed = true;
        Event_Close();
    }
    event->accept();
}

} // namespace vantrel
