#pragma once
// The table download window: twelve X/Y pairs loaded from TableData.txt,
// edited in the user's text editor, and handed to the dispatcher as one block
// of 24 values that the drive receives in units of 0.1.

#include "basefun.h"
#include "texteditor.h"

#include "paramreply.h"

#include <QMainWindow>
#include <QPointer>
#include <memory>

class BackgroundJob;
class ComDis;
class QTableWidget;
class QTableWidgetItem;
class QTimer;
class QToolButton;

class CDownTable : public QMainWindow, public basefun
{
    Q_OBJECT

public:
    static constexpr int Rows = 12;
    static constexpr int RowHeight = 20;

    enum Column { ColId = 0, ColX = 1, ColY = 2, ColumnCount = 3 };
    enum DownStateValue { DownIdle = 0, DownWait = 4 };

    static const char *const TableFileName;

    // `dispatcher`: the link the table goes to; it outlives the window.
    explicit CDownTable(ComDis &dispatcher, QWidget *parent = nullptr);
    // An editor still open on the table file is ended (and logged).
    ~CDownTable() override;

    // Reads TableData.txt into the X and Y columns, both or neither: a
    // missing file or a section without exactly 12 items leaves the whole
    // table as it was (the user is told).  "Load Data Cfg" does the same
    // with the parse on a thread of its own, the window painting meanwhile,
    // and tells its end by tableLoaded().
    bool LoadTableFile();
    // The two sections of a table file's text; true when both hold exactly
    // 12 items that the drive can take.  Otherwise *problems says what is
    // wrong, one line each.
    static bool ParseTableText(const QString &text, QStringList &x, QStringList &y, QStringList *problems);

    // A cell's text (a decimal number in A, an exponent allowed) in units of
    // 0.1, exactly.  False, with *why saying so and *out untouched, when it
    // is not a number, has a step finer than 0.1 or does not fit 32 bits.
    static bool ToDriveValue(const QString &text, qint32 *out, QString *why = nullptr);

    // DownWait while the table is on its way to the drive.
    int downState() const { return m_reply ? DownWait : DownIdle; }
    QTableWidget *table() const { return TableData; }
    QToolButton *toolButton(const QString &objectName) const;
    // The 24 values of the last download attempt, X first.
    const qint32 *values() const { return XValues; }

public slots:
    void on_PbDownLoad_clicked();
    void on_PbDataCfg_clicked();
    void on_PbLoadDataCfg_clicked();
    // The drive's answer to the download, in a box.
    void DownloadEnded();

signals:
    // "Load Data Cfg" has ended: the file's table was taken, or it was
    // refused and the table stays as it was.
    void tableLoaded(bool taken);

private slots:
    void CellEdited(QTableWidgetItem *item);
    // "Data Cfg" ended: the button comes back, a problem is told.
    void EditorEnded(const TextEditor::Result &result);
    // The background parse of "Load Data Cfg" has ended.
    void TableParsed();

private:
    void InitToolBox();
    void InitTable();
    // Fills XValues and YValues from the table; false when a cell cannot be
    // sent, with *badCell naming every such cell, one per line.
    bool ConvertTable(QString *badCell);
    // The 24 values in units of 0.1, for the run log.
    QString ValuesText() const;

    // One parse of the table file's text: filled on whichever thread runs
    // it, read on the window's thread afterwards.
    struct TableParse {
        QString text;
        QStringList x;
        QStringList y;
        QStringList problems;
        bool whole = false;
        void run();
    };
    bool ReadTableText(QString *text);
    // Takes a whole parse into the table, or tells why it is refused.
    bool TakeTable(const TableParse &parse);

    QTableWidget *TableData = nullptr;
    QStringList XList;
    QStringList YList;
    // The download on its way.
    QPointer<ParamReply> m_reply;
    // One block: the download sends 24 values from XValues on.
    qint32 XValues[2 * Rows] = {};
    qint32 *const YValues = XValues + Rows;
    // The editor open on the table file, while it runs.
    EditorRun *m_editor = nullptr;
    ComDis &m_dis;
    BackgroundJob *m_loadJob = nullptr;
    std::unique_ptr<TableParse> m_parse;
};
