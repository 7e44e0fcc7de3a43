#pragma once
// A value typed after "set CODE=": what "get" prints for the parameter, the
// window's own text, a choice by its number or its name (per digit for a
// per-digit field), a bit field as the window shows it (its lines joined by
// ", "), and a number with no more decimals than the parameter shows (40 for
// 40.00).

#include <QString>

class Catalogue;

namespace ValueInput {

// The raw value `text` stands for; false with *why saying what the
// parameter takes instead.
bool parse(const Catalogue &cat, int group, int index, const QString &text, qint32 *raw, QString *why);

} // namespace ValueInput
