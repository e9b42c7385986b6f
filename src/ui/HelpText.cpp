/*
 * Holds the user guide as one string in its Mac wording and adapts it to the desktop asked for. On
 * any platform but the Mac, helpText swaps the sentences listed in kDesktopWords for their other
 * wording; the result then goes through withNativeKeyNames on every platform. The guide and the
 * table are tied together by exact text: a sentence changed in one has to be changed in the other.
 */
#include "HelpText.h"

#include "core/KeyNames.h"

namespace vantrel {

namespace {

// The sentences that speak of one desktop's ways, as said on a Mac and elsewhere.
struct Words
{
    // The text to look for, character for character as the guide has it, with its spaces,
    // punctuation and line ends. Where the literals are split does not matter, since the compiler
    // joins them.
    const char *mac;
    // What takes its place on every platform that is not the Mac. It has to fit the words around
    // it: the first and third pairs start in the middle of a sentence, so they begin with a small
    // letter.
    const char *other;
};

// The pairs are applied from top to bottom to the same string, so a later one searches text that
// earlier ones have already changed. No replacement here contains the search text of a later pair.
// The last pair takes in the whole list line, from its five leading spaces to its line end, and
// both sides keep these so that the list stays aligned.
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
    {"     e. Command-click an image name to delete it from the table and its file from the folder.\n",
     "     e. Command-click an image name to delete it from the table and move its file to the trash.\n"},
};

} // namespace

// The platform is a parameter rather than a build switch, so the wording of any desktop can be
// produced on any machine.
QString helpText(KeyPlatform platform)
{
    // Each paragraph is one long line ended by \n, and an empty line parts it from the next; the
    // text area and the printing code do the wrapping to their own widths. A piece of the literal
    // that ends inside a sentence needs its own space at the end, or two words run together. The
    // times given for the sliders, 1 to 50 ms and 5 to 60 seconds, are plain words here and do not
    // follow the controls by themselves.
    QString text = QStringLiteral(
        "Vantrel helps you explore the idea of subliminal images.   Does it work?  You decide.\n"
        "\n"
        "Images are flashed on the center of the screen on top of everything. They can be shown in the "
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
        "your images there. Images may be jpg, tif, tiff, png or gif formatted files, and each file name "
        "must "
        "end with the matching suffix. Do not use aliases. At every launch the table of the Image "
        "Maintenance window is brought in step with the folder: the names of new images are added at the "
        "bottom of the "
        "table, and deleting a name from the table deletes the image from the folder. Names of images that "
        "are no longer in the folder are dropped from the table, while your categories always stay. When the "
        "folder holds no image at all, Vantrel tells you so and ends; add some images and launch it again.\n"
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
        "Control Panel settings and Image Maintenance Window contents are saved between sessions.\n"
        "\n"
        "A last word: an image shown for a few thousandths of a second, and dimmed until you can hardly say "
        "you saw it, can still leave a trace. The eye takes in far more than we notice, so start with short, "
        "light flashes and see for yourself what stays with you. Use images that you like and that mean "
        "something to you, and give it time.\n");
    if (platform != KeyPlatform::Mac)
        for (const Words &w : kDesktopWords) {
            const QString mac = QString::fromUtf8(w.mac);
            // Stops a debug build when the guide and the table have drifted apart. In a release
            // build the check is gone, and replace then finds nothing and leaves the Mac wording
            // in place without a sign.
            Q_ASSERT(text.contains(mac));
            // Replaces every occurrence, so a search text must be long enough to match only the
            // sentence it is meant for.
            text.replace(mac, QString::fromUtf8(w.other));
        }
    // Comes last so that the replaced sentences pass through it too. The fourth pair looks for
    // "Command-click", so the table has to meet the guide before any key name is changed.
    return withNativeKeyNames(text, platform);
}

} // namespace vantrel
