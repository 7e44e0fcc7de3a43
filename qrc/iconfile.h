#pragma once
// Where the program finds the files it ships: icons, the example working
// directory and the translations.  A working directory may carry its own
// icons in qrc/; one made for a customer usually does not, and then the
// installed ones are used.

#include <QString>

// The installed program's shared files (share/ktsmart beside its bin/),
// found from the executable's own place so a moved installation still finds
// them.  The folder need not exist (a program run from the build tree).
QString InstalledDataDir();

// `path` is relative and begins with "qrc/".  Answers it unchanged when the
// working directory has that file, else the installed copy when there is
// one, else `path` again (which then loads as an empty icon, as before).
QString IconFile(const QString &path);
