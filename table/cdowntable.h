#pragma once
// The table download window: twelve X/Y pairs loaded from TableData.txt,
// edited in the user's text editor, and handed to the dispatcher as one block
// of 24 values that the drive receives in units of 0.1.

#include "basefun.h"

#include <QMainWindow>

class QTableWidget;
class QTableWidgetItem;
class QTimer;
class QToolButton;

class CDownTable : public QMainWindow, public basefun
{
    Q_OBJECT

public:
    static constexpr int Rows = 12;
    static constexpr int TickMs = 20;
    static constexpr int RowHeight = 20;

    enum Column { ColId = 0, ColX = 1, ColY = 2, ColumnCount = 3 };
    enum DownStateValue { DownIdle = 0, DownSend = 2, DownWait = 4 };

    static const char *const TableFileName;

    explicit CDownTable(QWidget *parent = nullptr);

    // Reads TableData.txt into the X and Y columns, both or neither: a
    // missing file or a section without exactly 12 items leaves the whole
    // table as it was.  keepResponsive reads on a thread of its own while
    // the window goes on painting.
    bool LoadTableFile(bool keepResponsive = false);
    // The two sections of a table file's text; true when both hold exactly
    // 12 items.  Otherwise *problems says what is wrong, one line each.
    static bool ParseTableText(const QString &text, QStringList &x, QStringList &y, QStringList *problems);

    // A cell's text in units of 0.1: truncate(10 * x + 0.1) with x read as a
    // single-precision number (0 when it is not one).  False when the result
    // does not fit 32 bits; *out is then untouched.
    static bool ToDriveValue(const QString &text, qint32 *out);
    // 10 * x + 0.1 before truncation, as the run log shows it.
    static double ScaledValue(const QString &text);

    int downState() const { return DownState; }
    QTableWidget *table() const { return TableData; }
    QTimer *downTimer() const { return DownTimer; }
    QToolButton *toolButton(const QString &objectName) const;
    // The 24 values of the last download attempt, X first.
    const qint32 *values() const { return XValues; }

public slots:
    void on_PbDownLoad_clicked();
    void on_PbDataCfg_clicked();
    void on_PbLoadDataCfg_clicked();
    void DealComm();

private slots:
    void CellEdited(QTableWidgetItem *item);

private:
    void InitToolBox();
    void InitTable();
    void StopDownload();
    // Fills XValues and YValues from the table and logs each row; false when
    // a cell does not fit, with *badCell describing it.
    bool ConvertTable(QString *badCell);

    QTableWidget *TableData = nullptr;
    QTimer *DownTimer = nullptr;
    QStringList XList;
    QStringList YList;
    int DownState = DownIdle;
    // Set while DealComm runs: a box's event loop may deliver the end of a
    // transaction meanwhile, which must not report the download again.
    bool m_dealing = false;
    // One block: DownloadTable reads 24 values from XValues on.
    qint32 XValues[2 * Rows] = {};
    qint32 *const YValues = XValues + Rows;
    bool m_editing = false;
    bool m_loading = false;
};
