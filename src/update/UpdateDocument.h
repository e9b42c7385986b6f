#pragma once

#include <QString>

namespace vantrel {

// Reading the update document and what the update check says: no network, no window.
namespace UpdateDocument {

QString startTag(const QString &name);
QString endTag(const QString &name);

// The text between the first opening tag and the next closing tag, tags matched ignoring letter case.
// A missing opening tag still counts its length from the start; a missing closing tag gives "".
QString returnValue(const QString &source, const QString &name);

// The leading number of `text` (0 when there is none).
int leadingNumber(const QString &text);

// Field by field: equal major, minor and bug version. Equality, not order: an older document
// version is "new" too.
bool isCurrent(const QString &currentVersion, int major, int minor, int bug);

bool isFree(const QString &freeValue);

QString offerText(const QString &newVersion, const QString &runningShortVersion, bool free);
// What went wrong with the check in words, when `code` (a network error of Qt's) has some, and the code.
QString communicationReason(int code);
QString communicationError(int code);

// Whether a reply that ended with `networkError` (a QNetworkReply::NetworkError) is a whole answer of the
// server: none, or one that only reports its HTTP status (a 404 page, a 500 page).
bool isServerAnswer(int networkError);

// At most a screenful of a description: `maxLines` lines of at most `maxChars` characters in all, cut
// with an ellipsis; words too long to wrap get zero-width spaces to break at.
QString shortened(const QString &text, int maxChars = 1200, int maxLines = 20);

// Replies larger than this are refused rather than read.
constexpr qint64 kMaxReplyBytes = 1024 * 1024;

} // namespace UpdateDocument
} // namespace vantrel
