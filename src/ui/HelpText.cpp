/*
 * Builds the user guide as one plain string, fitted to the desktop, its key names and the picture
 * endings the program accepts. helpText() starts from a single wording, the Mac's, fills its
 * numbered markers, swaps the passages of kDesktopWords for any other platform, and passes the
 * result through withNativeKeyNames(). The order counts: the swap finds its passages by their
 * exact text, so it has to come before the key names are touched. An edit to a sentence of the
 * guide may therefore need the same edit in the table.
 */
#include "HelpText.h"

#include "core/KeyNames.h"
#include "library/FolderSync.h"
#include "picture/PhraseImage.h"

#include <QKeySequence>
#include <QStringList>

namespace vantrel {

namespace {

// The sentences that speak of one desktop's ways, as said on a Mac and elsewhere.
struct Words
{
    // Must stand in the guide character for character, spaces, punctuation and line ends included.
    // Where a literal is split over source lines does not matter, since the compiler joins the
    // pieces before anything is compared.
    const char *mac;
    // Takes the whole place of `mac`, so it has to fit the text on both sides. The passage on an
    // empty folder ends in a semicolon in both wordings, because the guide's sentence goes on
    // after it with "add some images".
    const char *other;
};

// The entries are applied from top to bottom, each to the result of those before it, so an `other`
// must not contain the `mac` of a later entry. The markers are already filled by then: a %1
// written here would reach the reader as it is. Deleting an image is described twice in the guide,
// in the paragraph on the folder and in item e of Image Maintenance, and so has two entries that
// must keep saying the same.
const Words kDesktopWords[] = {
    {"minimize it with the window's minimize button (DO NOT use the Hide Vantrel menu pick). Check Auto "
     "Minimize Upon Launch and the Control Panel goes to the Dock (or taskbar) by itself each time Vantrel "
     "launches. Click the Qiv icon in the Dock to bring it back. Clicking the Qiv Control Panel shows the "
     "Qiv "
     "menu bar, with the Image Maintenance Window, Check for Update and this Help Window.",
     "minimize it with the window's minimize button. Check Auto Minimize Upon Launch and the Control Panel "
     "goes to the taskbar by itself each time Vantrel launches. Click Vantrel in the taskbar, or choose Show "
     "Control Panel from its icon in the system tray, to bring it back. The Control Panel's menu bar leads "
     "to "
     "the Image Maintenance Window, Check for Update and this Help Window."},
    {"Do not use aliases.",
     "A symbolic link to an image works as the image does; renaming or deleting its name changes the link, "
     "not the image it points to."},
    {"deleting a name from the table deletes the image from the folder.",
     "deleting an image's name from the table moves the image file to the trash, from where your file "
     "manager can put it back."},
    {"Vantrel tells you so and ends;",
     "Vantrel tells you so, names the command that adds the sample pictures, and ends;"},
    {"     e. Command-click an image name to delete it from the table and its file from the folder.\n",
     "     e. Command-click an image name to delete it from the table and move its file to the trash.\n"},
};

// The endings of picture files, as the folder is read: the five of old and those that readers installed
// here take, in the order people know them.
QString pictureEndings()
{
    // Each candidate is put to the folder's own check as a bare name, such as "x.webp", so the
    // guide names no ending that the check refuses. The reverse does not hold: an ending newly
    // accepted there is left out of the guide until it is added to this list too.
    QStringList named;
    for (const char *ending : {"jpg", "jpeg", "jpe", "png", "tif", "tiff", "gif", "webp", "bmp", "svg"})
        if (FolderSync::isValidPictureName(QStringLiteral("x.") + QLatin1String(ending)))
            named << QLatin1String(ending);
    // Taken off before the rest is joined, as it follows "or" instead of a comma. takeLast() needs
    // a list that is not empty, so at least one candidate has to pass the check.
    const QString last = named.takeLast();
    // With jpg, png and gif accepted, `last` is gif and the rest joins to "jpg, png", which gives
    // "jpg, png or gif"; the guide then reads "Images may be jpg, png or gif files".
    return named.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

} // namespace

// The platform is an argument and not a compile-time switch, so the passages for one desktop can
// be built and checked on another.
QString helpText(KeyPlatform platform)
{
    // Only a written \n ends a line. A paragraph is one long line, which the help window wraps to
    // its own width and the printing code to the page's, so breaks in the source may fall anywhere
    // as long as the spaces between words are kept. The markers are matched by number and not by
    // place: %3 comes before %2 in the text. A percent sign followed by a digit would be read as a
    // marker; the text spells out "90 percent".
    QString text = QStringLiteral(
        "Vantrel helps you explore the idea of subliminal images.   Does it work?  You decide.\n"
        "\n"
        "Images are flashed on top of everything, in the center of the main monitor unless you choose "
        "otherwise in Options (another monitor, every monitor at once, or a new place each time). They can "
        "be shown in the "
        "order of your list or in random order, at their original size or scaled to fill the screen. Check "
        "or uncheck Fill Screen at any time: the change takes place immediately. In list order the images "
        "follow the order of the checked names in the Image Maintenance window and start again at the top "
        "after the last one; in random order any checked image may come next, the same one now and then "
        "twice in a row.\n"
        "\n"
        "The Control Panel opens when Vantrel launches. Its three sliders set the on-screen time of each "
        "image (1 ms [1/1000 of a second] to 50 ms), the time between flashes (5 to 60 seconds) and the "
        "darkness of the images, from barely there to fully solid. The values next to the sliders follow "
        "them as you drag, and a new setting holds from the next flash on. Lighter images let more of what "
        "lies beneath show through them.\n"
        "\n"
        "To keep the Control Panel out of your way, drag it aside or minimize it with the window's minimize "
        "button (DO NOT use the Hide Vantrel menu pick). Check Auto Minimize Upon Launch and the Control "
        "Panel goes to the Dock (or taskbar) by itself each time Vantrel launches. Click the Qiv icon in the "
        "Dock to bring it back. Clicking the Qiv Control Panel shows the Qiv menu bar, with the Image "
        "Maintenance Window, Check for Update and this Help Window. The Control Panel's close button ends "
        "the "
        "application.\n"
        "\n"
        "Images flash as you work on other applications.\n"
        "\n"
        "The first time Vantrel launches it creates a folder named QivPictures in your Documents folder. Put "
        "your images there. Images may be %1 files, and each file name must end with the matching "
        "suffix. Do not use aliases. At every launch the table of the Image "
        "Maintenance window is brought in step with the folder: the names of new images are added at the "
        "bottom of the "
        "table, and deleting a name from the table deletes the image from the folder. Names of images that "
        "are no longer in the folder are dropped from the table, while your categories always stay. When the "
        "folder holds no image at all and you flash images only, Vantrel tells you so and ends; add some "
        "images (or words, see below) and launch it again.\n"
        "\n"
        "Image Maintenance:\n"
        "\n"
        "The Image Maintenance window (accessed from the menu bar) helps you manage images. \n"
        "\n"
        "     a. The table lists all compatible images of the QivPictures folder, with a check box beside "
        "each "
        "one and the number of checked images, images and categories below it.\n"
        "     b. Categories group images. To rename a category, delete it and create a new one. Deleting a "
        "category does not delete its images.\n"
        "     c. Control-click an image name to see the image.\n"
        "     d. Command-click an image name to give its file a new name.\n"
        "     e. Command-click an image name to delete it from the table and its file from the folder.\n"
        "     f. New category names go to the bottom of the table, or immediately below the selected row. "
        "Drag categories and images to reorder them.\n"
        "     g. Only checked images are flashed. Double-click a category to check all of its images; "
        "shift-double-click it to uncheck them.\n"
        "\n"
        "On keyboards without Command and Control keys, Ctrl does what Command does and the Super (Windows) "
        "key does what Control does. Right-click an image name for the same two choices.\n"
        "\n"
        "Words:\n"
        "\n"
        "Vantrel can flash phrases as well as, or instead of, images. Choose Words... in the Images menu to "
        "write them: type a phrase and press Add; double-click a phrase to change it (emptied, it goes); "
        "Move Up, Move Down and Remove act on the selected phrase. Only checked phrases are flashed. Every "
        "change is saved at once and counts from the next flash. Under Words in Options, choose whether "
        "to flash images only, words only or both, and the phrases' font, size, boldness, colour and "
        "outline. A phrase is flashed as an image is: for the same time, at the same darkness, where the "
        "images go, wrapped to fit the screen, never scaled to fill it. A phrase holds up to %3 "
        "characters: a longer one typed or edited in Words is cut at a space near its end, and Vantrel says "
        "so; a longer line in the words file stays whole there, and only its start is flashed. The "
        "Words window opens ready for typing; Escape or its Close button closes it.\n"
        "\n"
        "Options:\n"
        "\n"
        "Options... in the File menu holds the rest of the choices:\n"
        "\n"
        "     Start Vantrel when I log in.\n"
        "     No flashes while a full-screen program is active or while a program keeps the screen awake "
        "(a film, a presentation, a call).\n"
        "     Stop flashing when idle for so many minutes without keyboard or mouse (5 at first, or "
        "Never); the next touch starts it again.\n"
        "     Pause key: a key that pauses and resumes flashing from any program. It must hold a modifier "
        "key, or be one of F1 to F12.\n"
        "     Where and when: flash on the main monitor, the monitor under the pointer, the monitor of the "
        "active window, each monitor in turn, every monitor at once or a monitor at random; in the middle "
        "of the screen or anywhere it fits, at a new place each time; vary the time between flashes by up "
        "to 90 percent either way; flash only between two times of day, and on the days you check.\n"
        "     Words: see above.\n"
        "\n"
        "Pauses:\n"
        "\n"
        "Pause Flashing in the File menu (%2) pauses until you choose it again; Pause for 30 Minutes, "
        "Pause for 1 Hour and Pause until Tomorrow end by themselves. The pause key and Vantrel's icon in "
        "the system tray pause and resume too. A pause lasts until it ends, also when Vantrel is closed "
        "and started again, and the Control Panel's title says so; outside the active hours the title "
        "says when flashing starts again. Flashing also pauses while the Image Maintenance window or this "
        "Help Window is open.\n"
        "\n"
        "Vantrel never flashes over a locked screen or a screen saver, nor, unless you switch it off in "
        "Options, while a full-screen program is active or a program keeps the screen awake; nor while "
        "nobody is at the computer, while paused, or outside the active hours. A full-screen program "
        "keeps flashes off its own monitor only: every monitor at once, each in turn and at random go on "
        "with the others, while the main monitor, the pointer's or the active window's is passed over "
        "when it is the full-screen one. A flash held back is not made up later: the next one comes at "
        "its usual time.\n"
        "\n"
        "Control Panel settings and Image Maintenance Window contents are saved between sessions, and so "
        "are your Options, your words and a pause. A settings file that cannot be read is left as it "
        "is: Vantrel says so, starts with its defaults and does not save over it.\n"
        "\n"
        "A last word: an image shown for a few thousandths of a second, and dimmed until you can hardly say "
        "you saw it, can still leave a trace. The eye takes in far more than we notice, so start with short, "
        "light flashes and see for yourself what stays with you. Use images that you like and that mean "
        "something to you, and give it time.\n");
    // All three values go in with one call, in a single pass, so a percent sign inside one of them
    // is not taken for a marker. The shortcut is spelled here by hand and has to be changed along
    // with the menu's; NativeText writes it as the running system shows it, Ctrl+Shift+P on
    // Windows or Linux and with key symbols on a Mac. The phrase limit comes from its constant and
    // so follows any change to it.
    text = text.arg(pictureEndings(),
                    QKeySequence(QStringLiteral("Ctrl+Shift+P")).toString(QKeySequence::NativeText),
                    QString::number(kMostPhraseCharacters));
    // The guide is written in the Mac's wording, so there the table is not needed. Any other
    // platform gets all of its replacements, with no finer choice between desktops.
    if (platform != KeyPlatform::Mac)
        for (const Words &w : kDesktopWords) {
            const QString mac = QString::fromUtf8(w.mac);
            // Checked only in builds with assertions on, and only for a platform other than the
            // Mac. Elsewhere a passage that no longer matches is passed over silently and the
            // Mac's sentence stays in the guide, so after editing the text run a debug build with
            // another platform.
            Q_ASSERT(text.contains(mac));
            // Replaces every occurrence, so a passage has to be long enough to be found just once.
            // "Command-click an image name to" opens both item d and item e; the table therefore
            // quotes the whole line of item e, and item d stays untouched.
            text.replace(mac, QString::fromUtf8(w.other));
        }
    // Comes last so that the passages just put in are covered too, such as "Command-click" in the
    // new item e. Run before the loop, it could change that word in the Mac's line, and the
    // table's entry would no longer be found.
    return withNativeKeyNames(text, platform);
}

} // namespace vantrel
