#pragma once

// What a paste or a drop brings into the input area.
//
// A table selected on a rendered page and copied in a browser reaches the
// clipboard twice: as the selection's HTML (text/html) and as its visible
// text (text/plain), cells split by tabs and no markup left, so that nothing
// in the plain text converts (though it may show a "<" of a cell's text). A
// page's source copied from an editor or from a browser's source view keeps
// its markup in the plain text, which is what goes in then, also when the
// editor offers highlighted HTML beside it.

#include <QString>

class QMimeData;

namespace cellwright::services {

// Whether the contents offer text to insert, plain text or HTML, judged by
// their formats without reading them.
bool holdsText(const QMimeData &contents);

// The text a paste or a drop of these contents inserts: their HTML when they
// hold HTML and their plain text is not itself table markup (holds neither
// "<tr" nor "<td", in any case), else their plain text. The
// HTML is taken as browsers on X11 and Wayland place it (UTF-8, or UTF-16
// with a byte order mark) and kept as it came, unless the markers some
// browsers add around the selection ("<!--StartFragment-->",
// "<!--EndFragment-->", a leading <meta charset=...>) change the lines
// Convert gives: then they are left out.
QString insertedText(const QMimeData &contents);

// The first local file the contents name (files dragged from a file
// manager); empty when they name none. Dropped, it is opened as a page,
// whatever text comes with it.
QString firstLocalFile(const QMimeData &contents);

} // namespace cellwright::services
