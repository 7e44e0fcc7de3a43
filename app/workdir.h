#pragma once
// The directory the program works in.  Every file the program reads or
// writes is relative to it (SysCfg.cfg, catalogues, TableData.txt, the run
// log), so it is settled before any of the long-lived objects is made.

#include <QString>
#include <functional>

namespace WorkDir {

// Asks the user for a directory, starting at `startDir`; answers an empty
// text when the user cancels.  Tests install one that answers at once.
using Chooser = std::function<QString(const QString &startDir)>;
// Installs `chooser` (an empty one restores the file dialog) and returns the
// one it replaces.
Chooser setDirectoryChooser(Chooser chooser);

// Makes `dir` the working directory; on failure says why in a box and
// answers false.
bool Enter(const QString &dir);

// The installed example working directory, or an empty text when this
// program has none beside it.
QString ExampleDir();

// Where the working directory holds no SysCfg.cfg, says so and offers to
// make one from `exampleDir`: the user picks a directory, the example's
// files that it lacks are copied in (nothing there is overwritten) and it
// becomes the working directory.  Answers true when it did so.
bool OfferExample(const QString &exampleDir);

} // namespace WorkDir
