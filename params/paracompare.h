#pragma once
// "Compare with file…": every parameter of every group with the value the
// drive last gave, the file's value and the default, differences marked,
// optionally only the differences.  "Take file values" asks (takeWanted)
// for the file's values to go into the parameter window as loaded, not yet
// written values; only a download then brings them to the drive.  The
// window answers with showTaken or showTakeRefused.

#include "paradocument.h"

#include <QDialog>
#include <QVector>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

class ParaCompare : public QDialog
{
    Q_OBJECT

public:
    enum Column { ColCode, ColName, ColDrive, ColFile, ColDefault, ColUnit, ColState, ColumnCount };
    using State = ParaDocument::Difference;

    explicit ParaCompare(QWidget *parent = nullptr);

    // Shows a comparison the document made.
    void Show(const ParaDocument::Comparison &comparison);

    static QString StateText(State state);
    // Rows that are not the same, per state.
    int count(State state) const { return m_comparison.count(state); }

    QTableWidget *table() const { return m_table; }
    QCheckBox *differencesOnly() const { return m_onlyDiffs; }
    QPushButton *takeButton() const { return m_take; }
    QLabel *summary() const { return m_summary; }

public slots:
    void ApplyFilter();
    // Asks for the file's values of this series to be taken.
    void TakeFileValues();
    // The window took `count` values; `waiting` rows now wait for a
    // download.
    void showTaken(int count, int waiting);
    // The window cannot take values during a transfer.
    void showTakeRefused();

signals:
    void takeWanted(const QVector<ParaFile::Value> &values, const QString &fileName);

private:
    void Fill();

    ParaDocument::Comparison m_comparison;

    QLabel *m_summary = nullptr;
    QCheckBox *m_onlyDiffs = nullptr;
    QTableWidget *m_table = nullptr;
    QPushButton *m_take = nullptr;
    QLabel *m_taken = nullptr;
};
