#pragma once
// The presenter that shows real message boxes; installed by main.

#include <QString>

namespace Notice {
void installMessageBoxPresenter();

// `text` cut to at most `maxLines` lines, the last of them counting the
// lines left out; the whole text when it has no more.
QString ShortenedText(const QString &text, int maxLines);
}
