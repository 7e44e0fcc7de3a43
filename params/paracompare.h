#pragma once
// "Compare with file…": every parameter of every group with the value the
// drive last gave, the file's value and the default, differences marked,
// optionally only the differences.  The file's values can be taken into the
// parameter window as loaded, not yet written values; only a download then
// brings them to the drive.

#include "parafile.h"

#include <QDialog>
#include <QVector>

class MDIPara;
class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

class ParaCompare : public QDialog
{
    Q_OBJECT

public:
    enum Column { ColCode, ColName, ColDrive, ColFile, ColDefault, ColUnit, ColState, ColumnCount };
    enum class State { Same, Differs, NotRead, NotInFile, NotInSeries };

    explicit ParaCompare(MDIPara *window);

    // Compares the window's values with what `values` (read from
    // `fileName`) holds; `foreign` are the file's lines for parameters this
    // series does not have.
    void Compare(const QString &fileName, const QVector<ParaFile::Value> &values,
                 const QVector<ParaFile::Foreign> &foreign);

    static QString StateText(State state);
    // Rows that are not the same, per state.
    int count(State state) const { return m_counts.value(int(state)); }

    QTableWidget *table() const { return m_table; }
    QCheckBox *differencesOnly() const { return m_onlyDiffs; }
    QPushButton *takeButton() const { return m_take; }
    QLabel *summary() const { return m_summary; }

public slots:
    void ApplyFilter();
    // Takes the file's values of this series into the window.
    void TakeFileValues();

private:
    void Fill();

    MDIPara *m_window;
    QString m_fileName;
    QVector<ParaFile::Value> m_values;
    QVector<ParaFile::Foreign> m_foreign;
    QVector<int> m_counts;
    QVector<State> m_rowStates;

    QLabel *m_summary = nullptr;
    QCheckBox *m_onlyDiffs = nullptr;
    QTableWidget *m_table = nullptr;
    QPushButton *m_take = nullptr;
    QLabel *m_taken = nullptr;
};
