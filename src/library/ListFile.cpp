/*
 * Turns the list file's lines into rows and back: parse and format work in memory, load and save
 * add the file access.
 */
#include "ListFile.h"

namespace vantrel::ListFile {

ImageList parse(const QStringList &lines)
{
    ImageList rows;
    rows.reserve(lines.size());
    const QChar tab(QLatin1Char('\t'));
    for (const QString &line : lines) {
        if (line.isEmpty())
            break;
        const QString name = line.section(tab, 0, 0);
        // The star outranks the code cell: a line "*Dogs", TAB, "1" becomes a heading with code
        // "2", and format writes it back that way.
        if (line.startsWith(QLatin1Char('*'))) {
            rows.append(ImageRow::category(name));
            continue;
        }
        ImageRow row;
        row.name = name;
        row.code = line.section(tab, 1, 1);
        // With another code, or none at all, the row gets no check box, yet its code is kept and
        // written out again.
        if (row.code == QLatin1String("1") || row.code == QLatin1String("0")) {
            row.checkBox = true;
            row.checked = row.code == QLatin1String("1");
        }
        rows.append(row);
    }
    return rows;
}

QStringList format(const ImageList &rows)
{
    QStringList lines;
    lines.reserve(rows.size());
    for (const ImageRow &row : rows)
        lines.append(row.name + QLatin1Char('\t') + row.code);
    return lines;
}

QStringList flashNames(const ImageList &rows)
{
    QStringList names;
    for (const ImageRow &row : rows) {
        if (row.code == QLatin1String("1"))
            names.append(row.name);
    }
    return names;
}

TextFile::ReadResult load(const QString &path, ImageList &rows)
{
    QStringList lines;
    const TextFile::ReadResult result = TextFile::readLines(path, lines);
    // Unless the read succeeds, the caller's rows stay as they were.
    if (result == TextFile::ReadResult::Read)
        rows = parse(lines);
    return result;
}

bool save(const QString &path, const ImageList &rows, QString *error)
{
    return TextFile::writeAtomically(path, TextFile::joinLines(format(rows)), error);
}

} // namespace vantrel::ListFile
