#pragma once
// The port box's share of the ports the system finds: each is offered by its
// device name, which is what the box's text stays (the link opens it), and
// the list beside it shows what the system knows of the port.

#include "systemports.h"

class QComboBox;

// Appends the system's ports that the box does not hold yet, after the ports
// already in it, and describes those it holds under the same device (also
// when the box names it by a link such as its /dev/serial/by-id name).
void AddSystemPorts(QComboBox *box, const QList<SystemPort> &ports);

// What the open list shows for item `row`: its device name, and what the
// system knows of it.
QString PortListText(const QComboBox *box, int row);
